// The Direct3D steps on the headless display: what they ask of the device, and what it shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "tests/present/present_fixture.h"

namespace {

using presenttest::kWindow;
using presenttest::Present;

TEST_F(Present, InitD3DTakesTheDisplayInTheConfiguredMode) {
  settings_.width = 1024;
  settings_.height = 768;
  settings_.texturemode = 4;
  bool preparedFirst = false;
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow, [&] { preparedFirst = !display_->fullscreen; }), S_OK);
  EXPECT_TRUE(preparedFirst) << "the window is prepared before the display is taken";

  EXPECT_TRUE(display_->fullscreen);
  EXPECT_EQ(display_->fullscreenWindow, kWindow);
  EXPECT_EQ(display_->fullscreenMode.width, 1024u);
  EXPECT_EQ(display_->fullscreenMode.height, 768u);
  EXPECT_EQ(display_->fullscreenMode.refreshRate, 60u);
  EXPECT_EQ(RenderState(D3DRS_FILLMODE), DWORD{D3DFILL_SOLID});

  for (IDirect3DTexture9* texture : {objects_.TextureA.get(), objects_.TextureB.get()}) {
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 1024u) << "256 x texturemode, whatever the display mode";
    EXPECT_EQ(desc.Height, 768u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(texture->GetLevelCount(), 11u) << "a full chain down to 1 x 1";
  }
  EXPECT_NE(objects_.TextureA.get(), objects_.TextureB.get());

  // Called again, the objects of the first call are let go before the window is prepared anew.
  ASSERT_EQ(InitGeometry(objects_, ComputeGeometry(settings_)), S_OK);
  bool releasedFirst = false;
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow,
                    [&] { releasedFirst = !objects_.device && !objects_.direct3d && !objects_.vertexBuffer; }),
            S_OK);
  EXPECT_TRUE(releasedFirst);
  EXPECT_TRUE(objects_.device);
}

TEST_F(Present, PresentParametersAreTheDesignedRecord) {
  settings_.width = 1280;
  settings_.height = 1024;
  settings_.frequency = 75;
  const D3DPRESENT_PARAMETERS p = PresentParameters(settings_, kWindow);
  EXPECT_EQ(p.BackBufferWidth, 1280u);
  EXPECT_EQ(p.BackBufferHeight, 1024u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(p.MultiSampleQuality, 0u);
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(p.hDeviceWindow, kWindow);
  EXPECT_EQ(p.Windowed, FALSE);
  EXPECT_EQ(p.EnableAutoDepthStencil, -1) << "true written as all bits set";
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(p.Flags, DWORD{D3DPRESENTFLAG_LOCKABLE_BACKBUFFER});
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, 75u);
  EXPECT_EQ(p.PresentationInterval, DWORD{D3DPRESENT_INTERVAL_ONE});
}

TEST_F(Present, ModeTheDisplayLacksFailsBeforeAnyTexture) {
  settings_.frequency = 75;
  bool prepared = false;
  EXPECT_EQ(InitD3D(objects_, settings_, kWindow, [&] { prepared = true; }), D3DERR_NOTAVAILABLE);
  EXPECT_TRUE(prepared);
  EXPECT_FALSE(objects_.device);
  EXPECT_FALSE(objects_.TextureA);
  EXPECT_FALSE(objects_.TextureB);
  EXPECT_FALSE(display_->fullscreen);

  // The later steps touch nothing that is missing.
  EXPECT_EQ(InitGeometry(objects_, ComputeGeometry(settings_)), E_FAIL);
  EXPECT_EQ(LoadScreens(objects_, screens_.Path("texture0.$c"), screens_.Path("texture1.$c"), settings_,
                        BuildColourTables(settings_)),
            E_FAIL);
  EXPECT_EQ(DrawScene(objects_, settings_), E_FAIL);
  EXPECT_FALSE(ShowB);
  EXPECT_EQ(RenderFrame(), E_FAIL);
  EXPECT_EQ(pumped_, 1) << "messages are pumped even without a device";
  EXPECT_TRUE(display_->frames.empty());
}

struct QuadCase {
  std::uint16_t width, height;
  float left, top, right, bottom;
};

class ScreenQuad : public Present, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(ScreenQuad, Corners) {
  const QuadCase& c = GetParam();
  settings_.width = c.width;
  settings_.height = c.height;
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);
  ASSERT_EQ(InitGeometry(objects_, ComputeGeometry(settings_)), S_OK);

  D3DVERTEXBUFFER_DESC desc{};
  ASSERT_EQ(objects_.vertexBuffer->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.Size, 96u);
  EXPECT_EQ(desc.FVF, 0x104u);
  EXPECT_EQ(desc.Usage, D3DUSAGE_WRITEONLY);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  DWORD fvf = 0;
  ASSERT_EQ(objects_.device->GetFVF(&fvf), S_OK);
  EXPECT_EQ(fvf, 0x104u);

  void* data = nullptr;
  ASSERT_EQ(objects_.vertexBuffer->Lock(0, 96, &data, D3DLOCK_READONLY), S_OK);
  std::vector<ScreenVertex> strip(static_cast<const ScreenVertex*>(data), static_cast<const ScreenVertex*>(data) + 4);
  objects_.vertexBuffer->Unlock();
  const ScreenVertex expected[4] = {{c.left, c.top, 0, 1, 0, 0},
                                    {c.right, c.top, 0, 1, 1, 0},
                                    {c.left, c.bottom, 0, 1, 0, 1},
                                    {c.right, c.bottom, 0, 1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_EQ(strip[i].x, expected[i].x);
    EXPECT_EQ(strip[i].y, expected[i].y);
    EXPECT_EQ(strip[i].z, 0.0f);
    EXPECT_EQ(strip[i].rhw, 1.0f);
    EXPECT_EQ(strip[i].u, expected[i].u);
    EXPECT_EQ(strip[i].v, expected[i].v);
  }
}

INSTANTIATE_TEST_SUITE_P(Geometry, ScreenQuad,
                         ::testing::Values(QuadCase{800, 600, 16, 12, 783, 587}, QuadCase{1024, 768, 0, 0, 1023, 767},
                                           QuadCase{640, 480, 64, 48, 575, 431},
                                           QuadCase{1280, 1024, 0, 32, 1279, 991},
                                           QuadCase{1920, 1080, 64, 60, 1855, 1019}));

struct FrameCase {
  std::uint16_t width, height;
  std::uint8_t texturemode, blinkmode;
};

class FirstFrames : public Present, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FirstFrames, AlternateABA) {
  const FrameCase& c = GetParam();
  settings_.width = c.width;
  settings_.height = c.height;
  settings_.texturemode = c.texturemode;
  settings_.blinkmode = c.blinkmode;
  StartUp();

  const reference::Picture32 a = Expected(Picture::A);
  const reference::Picture32 b = Expected(Picture::B);
  ASSERT_NE(a.pixels, b.pixels);
  const Picture order[] = {Picture::A, Picture::B, Picture::A};
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(RenderFrame(), S_OK);
    ASSERT_EQ(display_->frames.size(), static_cast<std::size_t>(frame + 1));
    const reference::Picture32 shown = LastFrame();
    const reference::Picture32& expected = order[frame] == Picture::A ? a : b;
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    std::size_t wrong = 0, first = 0;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
      if (shown.pixels[i] != expected.pixels[i] && wrong++ == 0) first = i;
    }
    EXPECT_EQ(wrong, 0u) << "frame " << frame + 1 << ": first wrong pixel at (" << first % shown.width << ", "
                         << first / shown.width << ")";
  }
  EXPECT_EQ(pumped_, 3);
}

INSTANTIATE_TEST_SUITE_P(Settings, FirstFrames,
                         ::testing::Values(FrameCase{800, 600, 1, 0}, FrameCase{1024, 768, 2, 1},
                                           FrameCase{640, 480, 1, 2}, FrameCase{1920, 1080, 3, 0}));

TEST_F(Present, RenderSetsItsStatesEveryFrame) {
  StartUp();
  objects_.device->SetRenderState(D3DRS_LIGHTING, TRUE);
  objects_.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  ASSERT_EQ(RenderFrame(), S_OK);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD{D3DCULL_NONE});
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), DWORD{D3DZB_TRUE});
  EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0x00202020u);
  EXPECT_EQ(RenderState(D3DRS_NORMALIZENORMALS), 1u);
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), 0u);
  DWORD op = 0;
  ASSERT_EQ(objects_.device->GetTextureStageState(0, D3DTSS_COLOROP, &op), S_OK);
  EXPECT_EQ(op, DWORD{D3DTOP_MODULATE});
  IDirect3DVertexBuffer9* stream = nullptr;
  UINT offset = 1, stride = 0;
  ASSERT_EQ(objects_.device->GetStreamSource(0, &stream, &offset, &stride), S_OK);
  EXPECT_EQ(stream, objects_.vertexBuffer.get());
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(stride, 24u);
  if (stream != nullptr) stream->Release();
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(objects_.device->GetTexture(0, &bound), S_OK);
  EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(objects_.TextureA.get()));
  if (bound != nullptr) bound->Release();
}

struct FilterCase {
  std::uint8_t filter;
  DWORD expected;
};

class Filter : public Present, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filter, MagnificationAndMinification) {
  settings_.filter = GetParam().filter;
  StartUp();
  // A state the viewer never sets, to show whether it was left alone.
  objects_.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  objects_.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  ASSERT_EQ(DrawScene(objects_, settings_), S_OK);
  EXPECT_EQ(Sampler(D3DSAMP_MAGFILTER), GetParam().expected);
  EXPECT_EQ(Sampler(D3DSAMP_MINFILTER), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, Filter,
                         ::testing::Values(FilterCase{0, D3DTEXF_NONE}, FilterCase{1, D3DTEXF_LINEAR},
                                           FilterCase{2, D3DTEXF_ANISOTROPIC}, FilterCase{3, D3DTEXF_POINT},
                                           FilterCase{255, D3DTEXF_POINT}));

TEST_F(Present, RenderAfterReleaseFailsAfterPumping) {
  StartUp();
  ReleaseDevice(objects_);
  EXPECT_FALSE(objects_.device);
  EXPECT_FALSE(objects_.vertexBuffer);
  EXPECT_FALSE(objects_.direct3d);
  EXPECT_TRUE(objects_.TextureA);
  EXPECT_TRUE(objects_.TextureB);
  EXPECT_EQ(RenderFrame(), E_FAIL);
  EXPECT_EQ(pumped_, 1);
  EXPECT_FALSE(ShowB);
  EXPECT_TRUE(display_->frames.empty());
}

TEST_F(Present, LostDisplayFailsTheFrameBeforeTheTextureFlips) {
  StartUp();
  ASSERT_EQ(RenderFrame(), S_OK);
  EXPECT_TRUE(ShowB);
  display_->MakeLost();
  EXPECT_EQ(RenderFrame(), D3DERR_DEVICELOST);
  EXPECT_TRUE(ShowB) << "the frame failed in Clear, before DrawScene";
  EXPECT_EQ(display_->frames.size(), 1u);
}

TEST_F(Present, MissingScreenFileRaisesAndWritesNoTexture) {
  for (const char* missing : {"texture0.$c", "texture1.$c"}) {
    SCOPED_TRACE(missing);
    ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);
    const std::vector<std::uint32_t> before = Texels(objects_.TextureA.get());
    ASSERT_FALSE(before.empty());
    const std::string good = screens_.Path(missing == std::string("texture0.$c") ? "texture1.$c" : "texture0.$c");
    const std::string bad = screens_.Path(std::string("absent-") + missing);
    const std::string first = missing == std::string("texture0.$c") ? bad : good;
    const std::string second = missing == std::string("texture0.$c") ? good : bad;
    try {
      LoadScreens(objects_, first, second, settings_, BuildColourTables(settings_));
      ADD_FAILURE() << "no EInOutError";
    } catch (const EInOutError& e) {
      EXPECT_NE(e.Message.find(std::string("absent-") + missing), std::string::npos) << e.Message;
    }
    EXPECT_EQ(Texels(objects_.TextureA.get()), std::vector<std::uint32_t>(before.size(), 0u));
    EXPECT_EQ(Texels(objects_.TextureB.get()), std::vector<std::uint32_t>(before.size(), 0u));
  }
}

TEST_F(Present, MissingTexturesAreNotTouched) {
  settings_.texturemode = 0;  // no texture of size 0 can be made
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);
  EXPECT_FALSE(objects_.TextureA);
  EXPECT_FALSE(objects_.TextureB);
  ASSERT_EQ(InitGeometry(objects_, ComputeGeometry(settings_)), S_OK);
  EXPECT_EQ(LoadScreens(objects_, screens_.Path("texture0.$c"), screens_.Path("texture1.$c"), settings_,
                        BuildColourTables(settings_)),
            E_FAIL);
  // A frame without a texture still presents: the quad is drawn untextured.
  EXPECT_EQ(RenderFrame(), S_OK);
  EXPECT_EQ(display_->frames.size(), 1u);
}

// Screens of cell height h with every byte from a running pattern, so no two cells agree.
ScreenPlanes PatternPlanes(int cellHeight, unsigned seed) {
  ScreenPlanes planes;
  planes.cellHeight = cellHeight;
  for (std::size_t i = 0; i < planes.bitmap.size(); ++i) planes.bitmap[i] = static_cast<std::uint8_t>(i * 7 + seed);
  planes.attributes.resize(static_cast<std::size_t>(32 * (192 / cellHeight)));
  for (std::size_t i = 0; i < planes.attributes.size(); ++i)
    planes.attributes[i] = static_cast<std::uint8_t>(i * 13 + seed * 5);
  return planes;
}

// Picture A with blinkmode 0 at scale 1 is screen 0 alone, texel for texel, read here from the
// layout of the screen memory rather than from the builder.
std::vector<std::uint32_t> ScreenTexels(const ScreenPlanes& screen, const ViewerSettings& settings) {
  const ColourTables tables = BuildColourTables(settings);
  std::vector<std::uint32_t> texels;
  for (int y = 0; y < 192; ++y) {
    const int line = 2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8);
    for (int x = 0; x < 256; ++x) {
      const bool ink = (screen.bitmap[static_cast<std::size_t>(line + x / 8)] >> (7 - x % 8)) & 1;
      const std::uint8_t attribute = screen.attributes[static_cast<std::size_t>(32 * (y / screen.cellHeight) + x / 8)];
      const int index = (ink ? attribute & 7 : (attribute >> 3) & 7) + ((attribute & 0x40) ? 8 : 0);
      texels.push_back(XrgbColour(tables, index));
    }
  }
  return texels;
}

TEST_F(Present, FillTexturesWritesScreensOfEveryCellHeightAndReplacesWhatWasThere) {
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);
  for (int cellHeight : {8, 4, 2, 1}) {
    SCOPED_TRACE(cellHeight);
    const ScreenPlanes screen0 = PatternPlanes(cellHeight, static_cast<unsigned>(cellHeight));
    const ScreenPlanes screen1 = PatternPlanes(cellHeight, static_cast<unsigned>(cellHeight) + 100);
    EXPECT_EQ(FillTextures(objects_, screen0, screen1, settings_, BuildColourTables(settings_)), S_OK);
    EXPECT_EQ(Texels(objects_.TextureA.get()), ScreenTexels(screen0, settings_));
    EXPECT_EQ(Texels(objects_.TextureB.get()), ScreenTexels(screen1, settings_));
  }
}

TEST_F(Present, FillTexturesWithoutTextureBFillsAAndFails) {
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);
  objects_.TextureB.Reset();
  const ScreenPlanes screen0 = PatternPlanes(4, 1);
  EXPECT_EQ(FillTextures(objects_, screen0, PatternPlanes(4, 2), settings_, BuildColourTables(settings_)), E_FAIL);
  EXPECT_EQ(Texels(objects_.TextureA.get()), ScreenTexels(screen0, settings_));
}

}  // namespace
