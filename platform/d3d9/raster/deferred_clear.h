// A colour clear of the back buffer that is carried out only where nothing is drawn over it.
//
// Each row remembers whether it still owes the clear colour and the one run of columns that
// has been written since; the rest of the row gets the colour when anything reads the row or
// a write would leave a gap. A frame of clear and full-screen picture thus writes the picture
// and its border once instead of the whole screen twice. Every read sees exactly what an
// immediate clear would have left.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/raster/pixel_buffer.h"

namespace d3d9 {

class DeferredClear {
 public:
  // Nothing owed; false when the memory is not there.
  bool Allocate(UINT height);

  // Every row owes `colour` from now on.
  void Clear(std::uint32_t colour);

  // Pixels [x0, x1) of row y are about to be written without being read.
  void BeforeWrite(const PixelView& view, UINT y, UINT x0, UINT x1);

  // Row y, or every row, holds its real pixels afterwards.
  void ResolveRow(const PixelView& view, UINT y);
  void ResolveAll(const PixelView& view);

 private:
  struct Row {
    bool owed = false;
    UINT x0 = 0, x1 = 0;  // written since the clear; empty when equal
  };
  void Fill(const PixelView& view, UINT y, const Row& row) const;

  std::uint32_t colour_ = 0;
  bool anyOwed_ = false;
  std::vector<Row> rows_;
};

}  // namespace d3d9
