// The palettes: the published six-level tables, the screens' levels and the mix of each pair.

#include "screen/palette.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/frame_pair.h"

namespace {

struct PaletteCase {
  PaletteName palette;
  PaletteLevels levels;  // ZZ, ZN, NN, NB, BB, ZB
};

class PublishedPalette : public ::testing::TestWithParam<PaletteCase> {};

ViewerSettings WithPalette(PaletteName palette) {
  ViewerSettings settings;
  settings.palette = static_cast<std::uint8_t>(palette);
  return settings;
}

TEST_P(PublishedPalette, ScreensTakeItsSingleLevelsAndPairsShowAsItsPairLevels) {
  const PaletteCase& c = GetParam();
  const ViewerSettings settings = WithPalette(c.palette);
  EXPECT_EQ(LevelsOf(PaletteOf(settings), settings), c.levels);

  const ColourTables tables = BuildColourTables(settings);
  EXPECT_EQ(tables.red[0], c.levels.zz);
  EXPECT_EQ(tables.red[2], c.levels.nn);    // normal red
  EXPECT_EQ(tables.green[4], c.levels.nn);  // normal green
  EXPECT_EQ(tables.blue[9], c.levels.bb);   // bright blue
  EXPECT_EQ(tables.red[15], c.levels.bb);   // bright white
  EXPECT_EQ(tables.green[10], 0);           // bright red has no green

  const MixTable mix = PaletteMixTable(settings);
  const auto at = [&](int a, int b) { return int{mix[static_cast<std::size_t>(a * 256 + b)]}; };
  const PaletteLevels& l = c.levels;
  for (const auto& [a, b, shown] : {std::tuple{l.zz, l.zz, l.zz}, std::tuple{l.zz, l.nn, l.zn},
                                    std::tuple{l.nn, l.nn, l.nn}, std::tuple{l.nn, l.bb, l.nb},
                                    std::tuple{l.bb, l.bb, l.bb}, std::tuple{l.zz, l.bb, l.zb}}) {
    EXPECT_EQ(at(a, b), shown) << int{a} << " with " << int{b};
    EXPECT_EQ(at(b, a), shown) << int{b} << " with " << int{a};
  }
  // A pair of values that are not the palette's levels (a filtered edge) mixes in light.
  EXPECT_EQ(at(0x10, 0x80), LinearMixComponent(0x10, 0x80));
}

INSTANTIATE_TEST_SUITE_P(Tables, PublishedPalette,
                         ::testing::Values(PaletteCase{PaletteName::Srgb, {0x00, 0x96, 0xCD, 0xE8, 0xFF, 0xBC}},
                                           PaletteCase{PaletteName::Pulsar, {0x00, 0x76, 0xCD, 0xE9, 0xFF, 0x9F}},
                                           PaletteCase{PaletteName::Alone, {0x00, 0x60, 0xA0, 0xE0, 0xFF, 0xA0}}),
                         [](const auto& tested) {
                           return std::string(kPaletteNames[static_cast<std::size_t>(tested.param.palette)]);
                         });

TEST(LinearPalette, IsTheDesignedLevelsAndTheLinearMix) {
  ViewerSettings settings;
  settings.gamma_bright_off = 200;
  settings.gamma_bright_on = 250;
  const PaletteLevels levels = LevelsOf(PaletteName::Linear, settings);
  EXPECT_EQ(levels, (PaletteLevels{0, LinearMixComponent(0, 200), 200, LinearMixComponent(200, 250), 250,
                                   LinearMixComponent(0, 250)}));
  const ColourTables tables = BuildColourTables(settings);
  EXPECT_EQ(tables.red[2], 200);
  EXPECT_EQ(tables.red[10], 250);
  EXPECT_TRUE(PaletteMixTable(settings) == LinearMixTable());
}

TEST(SrgbPalette, PairLevelsAreTheLinearMixOfItsOwnSingleLevels) {
  const PaletteLevels l = LevelsOf(PaletteName::Srgb, ViewerSettings{});
  EXPECT_EQ(l.zn, LinearMixComponent(l.zz, l.nn));
  EXPECT_EQ(l.nb, LinearMixComponent(l.nn, l.bb));
  EXPECT_EQ(l.zb, LinearMixComponent(l.zz, l.bb));
}

TEST(PaletteOf, ValuesBeyondTheListActAsLinear) {
  ViewerSettings settings;
  for (int value : {0, 4, 255}) {
    settings.palette = static_cast<std::uint8_t>(value);
    EXPECT_EQ(PaletteOf(settings), PaletteName::Linear) << value;
    EXPECT_TRUE(PaletteMixTable(settings) == LinearMixTable()) << value;
  }
  settings.palette = 1;
  EXPECT_EQ(PaletteOf(settings), PaletteName::Srgb);
}

}  // namespace
