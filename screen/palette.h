// The levels two-screen pictures are shown in. Each colour component of a screen is black, normal
// or bright (Z, N, B); the eye sees a pair of them alternating as one more level. The published
// tables give all six for one component: the single screens ZZ, NN, BB and the pairs ZN, NB, ZB.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/linear_mix.h"
#include "screen/settings.h"

enum class PaletteName : std::uint8_t {
  Linear = 0,  // the settings' levels, pairs mixed in linear light (as designed)
  Srgb = 1,
  Pulsar = 2,
  Alone = 3,
};

inline constexpr std::array<std::string_view, 4> kPaletteNames = {"linear", "srgb", "pulsar", "alone"};

struct PaletteLevels {
  std::uint8_t zz = 0, zn = 0, nn = 0, nb = 0, bb = 0, zb = 0;

  bool operator==(const PaletteLevels&) const = default;
};

// The palette "palette" names; a value beyond the list acts as Linear.
PaletteName PaletteOf(const ViewerSettings& settings);

// The six levels of a palette. Linear takes NN and BB from "gamma_bright_off" and
// "gamma_bright_on" and its pair levels from LinearMixComponent; the others are their tables.
PaletteLevels LevelsOf(PaletteName palette, const ViewerSettings& settings);

// The settings' palette as a mix table: a pair of its single-screen levels (either order) shows
// as its pair level; every other pair, and every pair of Linear, as LinearMixComponent.
MixTable PaletteMixTable(const ViewerSettings& settings);
