#include "screen/palette.h"

namespace {

// ZZ, ZN, NN, NB, BB, ZB of the tables the archives and converters show two-screen art in.
constexpr PaletteLevels kSrgb{0x00, 0x96, 0xCD, 0xE8, 0xFF, 0xBC};
constexpr PaletteLevels kPulsar{0x00, 0x76, 0xCD, 0xE9, 0xFF, 0x9F};
constexpr PaletteLevels kAlone{0x00, 0x60, 0xA0, 0xE0, 0xFF, 0xA0};

}  // namespace

PaletteName PaletteOf(const ViewerSettings& settings) {
  return settings.palette < kPaletteNames.size() ? static_cast<PaletteName>(settings.palette) : PaletteName::Linear;
}

PaletteLevels LevelsOf(PaletteName palette, const ViewerSettings& settings) {
  switch (palette) {
    case PaletteName::Srgb: return kSrgb;
    case PaletteName::Pulsar: return kPulsar;
    case PaletteName::Alone: return kAlone;
    case PaletteName::Linear: break;
  }
  const std::uint8_t nn = settings.gamma_bright_off, bb = settings.gamma_bright_on;
  return {0, LinearMixComponent(0, nn), nn, LinearMixComponent(nn, bb), bb, LinearMixComponent(0, bb)};
}

MixTable PaletteMixTable(const ViewerSettings& settings) {
  MixTable table = LinearMixTable();
  const PaletteName palette = PaletteOf(settings);
  if (palette == PaletteName::Linear) return table;
  const PaletteLevels l = LevelsOf(palette, settings);
  const auto pair = [&](std::uint8_t a, std::uint8_t b, std::uint8_t shown) {
    table[a * 256 + b] = shown;
    table[b * 256 + a] = shown;
  };
  pair(l.zz, l.zz, l.zz);
  pair(l.nn, l.nn, l.nn);
  pair(l.bb, l.bb, l.bb);
  pair(l.zz, l.nn, l.zn);
  pair(l.nn, l.bb, l.nb);
  pair(l.zz, l.bb, l.zb);
  return table;
}
