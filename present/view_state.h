// What a frame shows beyond the designed alternation: how many refreshes each picture stays,
// the one extra refresh of the LCD phase guard, and the steady views of one picture or of the
// two mixed as the eye mixes them, and the flicker map.
#pragma once

#include <cstdint>
#include <span>

#include "present/present.h"
#include "screen/flicker.h"
#include "screen/linear_mix.h"

enum class View { Alternation, Mix, PictureA, PictureB, FlickerMap, PictureC };

struct ViewState {
  View view = View::Alternation;
  std::uint32_t hold = 1;       // refreshes each picture of the alternation stays; 0 acts as 1
  std::uint32_t shown = 0;      // refreshes the picture now in the alternation has stayed
  bool extraRefresh = false;    // the picture now shown stays one refresh longer, once
  // What the margins around each picture are cleared to: 0 as designed, or a border colour.
  D3DCOLOR marginA = 0, marginB = 0, marginMix = 0;
  // A picture of three screens: its alternation steps A, B, C by `current` instead of ShowB.
  std::uint32_t screens = 2;
  std::uint32_t current = 0;
  D3DCOLOR marginC = 0;
};

// The colour the next frame clears to: the margin of the picture NextTexture is about to choose.
D3DCOLOR MarginColour(const ViewState& state);

// With border on, each picture's margin in its screen's border colour (screen 0 for picture A,
// screen 1 for B) where the screen carries one, and the mix's margin those two mixed by table;
// black (0, as designed) for a screen without one, and for all three with border off.
void SetMargins(ViewState& state, const ScreenPlanes& screen0, const ScreenPlanes& screen1, const ColourTables& tables,
                bool border, const MixTable& table = LinearMixTable());
// The same for a picture of two or three screens (the third's margin is marginC); the margins
// of three mix in linear light.
void SetMargins(ViewState& state, std::span<const ScreenPlanes> screens, const ColourTables& tables, bool border,
                const MixTable& table = LinearMixTable());

// The texture the next frame binds in state's view (null where it is missing). In the
// alternation it reads ShowB and flips it as the designed frame does, but only once the picture
// has stayed `hold` refreshes, or one more when an extra refresh is due; the steady views leave
// the alternation where it stands.
IDirect3DTexture9* NextTexture(const DeviceObjects& objects, ViewState& state);

// Creates TextureMix where it is missing (one level, the size and format of TextureA, managed
// like it) and fills it with the mix of TextureA and TextureB by table (linear light unless a
// palette gives its own pairs); where TextureC is held, of all three in linear light. E_FAIL without a device or either picture; otherwise the first
// failure of the creation or of a lock or unlock.
HRESULT BuildMix(DeviceObjects& objects, const MixTable& table = LinearMixTable());

// Creates TextureFlicker where it is missing, as BuildMix makes TextureMix, and draws into it the
// flicker map of TextureA, TextureB and TextureC where there is one, over their mix (which must be
// built); *score gets their flicker score. E_FAIL without a device, either picture or the mix; otherwise the first failure
// of the creation or of a lock or unlock, with *score left alone.
HRESULT BuildFlickerMap(DeviceObjects& objects, FlickerScore* score);
