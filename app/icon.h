// The program's icon: two overlapping screens, blue and red, whose overlap alternates their
// pixels as the viewer alternates them. Drawn on a 16 x 16 grid and given at whole multiples of
// it, so every size is as crisp as the viewer's pictures.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kIconGrid = 16;

// One cell of the grid as 0xAARRGGBB (0 where the icon is transparent).
std::uint32_t IconCell(int x, int y);

// The icon at size x size pixels (size a whole multiple of kIconGrid; anything else gives an
// empty picture), rows top to bottom, 0xAARRGGBB.
std::vector<std::uint32_t> IconPixels(int size);
