// The device on the headless display: full-screen mode matching, presented frames, lost device.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

using d3d9::DisplayMode;

struct ModeCase {
  const char* name;
  std::vector<DisplayMode> modes;
  DisplayMode current;
  UINT width, height, rate;
  HRESULT expected;
  UINT shownRate;  // the display's rate while the device holds it
};

const ModeCase kModeCases[] = {
    {"exact mode", {{640, 480, 60}, {800, 600, 60}, {800, 600, 75}}, {640, 480, 60}, 800, 600, 75, S_OK, 75},
    {"rate 0 takes the current rate", {{800, 600, 60}, {800, 600, 75}, {1024, 768, 75}}, {1024, 768, 75}, 800, 600, 0, S_OK, 75},
    {"rate 0 without the current rate in that size", {{800, 600, 60}, {1024, 768, 75}}, {1024, 768, 75}, 800, 600, 0, D3DERR_NOTAVAILABLE, 0},
    {"virtual display takes any rate", {{800, 600, 0}}, {800, 600, 0}, 800, 600, 144, S_OK, 0},
    {"rate the display lacks", {{800, 600, 60}}, {800, 600, 60}, 800, 600, 50, D3DERR_NOTAVAILABLE, 0},
    {"width the display lacks", {{800, 600, 60}}, {800, 600, 60}, 801, 600, 60, D3DERR_NOTAVAILABLE, 0},
    {"height the display lacks", {{800, 600, 60}}, {800, 600, 60}, 800, 601, 60, D3DERR_NOTAVAILABLE, 0},
    {"no modes at all", {}, {800, 600, 60}, 800, 600, 60, D3DERR_NOTAVAILABLE, 0},
};

class FullscreenModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FullscreenModeTest, TakesExactlyTheModeAskedForAndGivesThePreviousBack) {
  const ModeCase& c = GetParam();
  HeadlessScope scope(c.modes, c.current);
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  D3DPRESENT_PARAMETERS p = FullscreenParams(c.width, c.height, c.rate);
  Com<IDirect3DDevice9> device;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.put()),
            c.expected);
  if (FAILED(c.expected)) {
    EXPECT_FALSE(scope.state->fullscreen);
    EXPECT_EQ(scope.state->currentMode.width, c.current.width);
    EXPECT_EQ(scope.state->currentMode.refreshRate, c.current.refreshRate);
    return;
  }
  EXPECT_TRUE(scope.state->fullscreen);
  EXPECT_EQ(scope.state->fullscreenWindow, FakeWindow());
  EXPECT_EQ(scope.state->currentMode.width, c.width);
  EXPECT_EQ(scope.state->currentMode.height, c.height);
  EXPECT_EQ(scope.state->currentMode.refreshRate, c.shownRate);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), S_OK);
  EXPECT_EQ(mode.Width, c.width);
  EXPECT_EQ(mode.RefreshRate, c.shownRate);

  device.Reset();
  EXPECT_FALSE(scope.state->fullscreen);
  EXPECT_EQ(scope.state->currentMode.width, c.current.width);
  EXPECT_EQ(scope.state->currentMode.height, c.current.height);
  EXPECT_EQ(scope.state->currentMode.refreshRate, c.current.refreshRate);
}

INSTANTIATE_TEST_SUITE_P(Modes, FullscreenModeTest, ::testing::ValuesIn(kModeCases), CaseName<ModeCase>);

TEST(AdapterModeTest, ReportsTheCurrentModeAndRefusesOtherAdapters) {
  HeadlessScope scope({{1920, 1080, 60}}, {1920, 1080, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), S_OK);
  EXPECT_EQ(mode.Width, 1920u);
  EXPECT_EQ(mode.Height, 1080u);
  EXPECT_EQ(mode.RefreshRate, 60u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, nullptr), D3DERR_INVALIDCALL);
}

TEST(AdapterModeTest, ListsEachFullScreenModeOnceInTheDisplaysOrder) {
  HeadlessScope scope({{1024, 768, 60}, {800, 600, 75}, {1024, 768, 60}, {640, 480, 0}}, {1024, 768, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  ASSERT_EQ(d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8), 3u);
  const D3DDISPLAYMODE expected[] = {{1024, 768, 60, D3DFMT_X8R8G8B8},
                                     {800, 600, 75, D3DFMT_X8R8G8B8},
                                     {640, 480, 0, D3DFMT_X8R8G8B8}};
  for (UINT i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    D3DDISPLAYMODE mode{1, 2, 3, D3DFMT_A8R8G8B8};
    ASSERT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode), S_OK);
    EXPECT_EQ(mode.Width, expected[i].Width);
    EXPECT_EQ(mode.Height, expected[i].Height);
    EXPECT_EQ(mode.RefreshRate, expected[i].RefreshRate);
    EXPECT_EQ(mode.Format, expected[i].Format);
  }
}

TEST(AdapterModeTest, CountsNoModesForAnotherAdapterOrFormat) {
  HeadlessScope scope({{800, 600, 60}}, {800, 600, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);
  EXPECT_EQ(d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_A8R8G8B8), 0u);
  EXPECT_EQ(d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_UNKNOWN), 0u);
}

TEST(AdapterModeTest, RefusedEnumerationsClearTheModeAndSayWhy) {
  HeadlessScope scope({{800, 600, 60}, {1024, 768, 60}}, {800, 600, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  const struct {
    const char* name;
    UINT adapter;
    D3DFORMAT format;
    UINT index;
    HRESULT expected;
  } cases[] = {
      {"another adapter", 1, D3DFMT_X8R8G8B8, 0, D3DERR_INVALIDCALL},
      {"index one past the last", D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 2, D3DERR_INVALIDCALL},
      {"index far past the last", D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 0xFFFFFFFFu, D3DERR_INVALIDCALL},
      {"a display format the display has no modes in", D3DADAPTER_DEFAULT, D3DFMT_R5G6B5, 0, D3DERR_INVALIDCALL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DDISPLAYMODE mode{1, 2, 3, D3DFMT_A8R8G8B8};
    EXPECT_EQ(d3d->EnumAdapterModes(c.adapter, c.format, c.index, &mode), c.expected);
    EXPECT_EQ(mode.Width, 0u);
    EXPECT_EQ(mode.Height, 0u);
    EXPECT_EQ(mode.RefreshRate, 0u);
    EXPECT_EQ(mode.Format, D3DFMT_UNKNOWN);
  }
  EXPECT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 0, nullptr), D3DERR_INVALIDCALL);
}

// device.c, test_display_modes: a format that is not a display format has no modes to
// enumerate, and asking for one is an invalid call, whatever the display has.
TEST(AdapterModeTest, FormatsThatAreNotDisplayFormatsAreInvalidCalls) {
  HeadlessScope scope({{800, 600, 60}}, {800, 600, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  const D3DFORMAT formats[] = {
      D3DFMT_A8R8G8B8, D3DFMT_R8G8B8,    D3DFMT_A1R5G5B5,    D3DFMT_X1R5G5B5,     D3DFMT_A2R10G10B10,
      D3DFMT_P8,       D3DFMT_L8,        D3DFMT_A8L8,        D3DFMT_L16,          D3DFMT_V8U8,
      D3DFMT_Q8W8V8U8, D3DFMT_UYVY,      D3DFMT_YUY2,        D3DFMT_DXT1,         D3DFMT_DXT5,
      D3DFMT_D16,      D3DFMT_D24S8,     D3DFMT_D32,         D3DFMT_VERTEXDATA,   D3DFMT_INDEX16,
      D3DFMT_INDEX32,  D3DFMT_R16F,      D3DFMT_R32F,        D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F,
      D3DFMT_UNKNOWN,
  };
  for (const D3DFORMAT format : formats) {
    SCOPED_TRACE(static_cast<DWORD>(format));
    D3DDISPLAYMODE mode{1, 2, 3, D3DFMT_A8R8G8B8};
    EXPECT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, format, 0, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(mode.Width, 0u);
    EXPECT_EQ(mode.Format, D3DFMT_UNKNOWN);
    EXPECT_EQ(d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, format), 0u);
  }
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 0, &mode), S_OK);
}

TEST(SecondDeviceTest, OnlyOneDeviceHoldsTheDisplayInFullScreen) {
  HeadlessScope scope({{800, 600, 60}}, {800, 600, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  D3DPRESENT_PARAMETERS p = FullscreenParams(800, 600, 60);
  Com<IDirect3DDevice9> first, second;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, first.put()), S_OK);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, second.put()),
            D3DERR_INVALIDCALL);
  first.Reset();
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, second.put()), S_OK);
}

class PresentTest : public DeviceTest {
 protected:
  PresentTest() : DeviceTest(8, 4) {}
};

TEST_F(PresentTest, EachPresentKeepsACopyOfTheBackBuffer) {
  for (D3DCOLOR colour : {0xFF102030u, 0xFF405060u, 0xFF708090u}) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), S_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  }
  device.Reset();
  d3d.Reset();
  const auto& state = *scope->state;
  EXPECT_EQ(state.presentCount, 3u);
  ASSERT_EQ(state.frames.size(), 3u);
  EXPECT_EQ(state.frames[0].width, 8u);
  EXPECT_EQ(state.frames[0].height, 4u);
  EXPECT_EQ(state.frames[0].At(7, 3), 0xFF102030u);
  EXPECT_EQ(state.frames[1].At(0, 0), 0xFF405060u);
  EXPECT_EQ(state.frames[2].At(3, 2), 0xFF708090u);
}

TEST_F(PresentTest, KeepsOnlyTheLastFramesWhenAsked) {
  scope->state->keepFrames = 2;
  for (D3DCOLOR colour : {1u, 2u, 3u, 4u, 5u}) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), S_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  }
  EXPECT_EQ(scope->state->presentCount, 5u);
  ASSERT_EQ(scope->state->frames.size(), 2u);
  EXPECT_EQ(scope->state->frames[0].At(0, 0), 4u);
  EXPECT_EQ(scope->state->frames[1].At(0, 0), 5u);
}

TEST_F(PresentTest, LostDisplayFailsTheFrameCallsForGood) {
  ASSERT_EQ(device->TestCooperativeLevel(), S_OK);
  ASSERT_EQ(device->BeginScene(), S_OK);
  scope->state->MakeLost();
  EXPECT_FALSE(scope->state->fullscreen);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->EndScene(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_DEVICELOST);
    EXPECT_EQ(device->BeginScene(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  }
  EXPECT_EQ(scope->state->presentCount, 0u);
  // Resources can still be made and released; the program only has to let go.
  Com<IDirect3DTexture9> texture;
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
}

TEST_F(PresentTest, DrawingOnALostDeviceDrawsNothing) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), S_OK);
  Com<IDirect3DTexture9> texture = MakeTexture(1, 1, {0xFFFFFFFFu});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  scope->state->MakeLost();
  Draw({{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 1, 0}, {0, 4, 0, 1, 0, 1}, {8, 4, 0, 1, 1, 1}});
  for (std::uint32_t pixel : Pixels()) EXPECT_EQ(pixel, 0xFF000000u);
}

TEST_F(PresentTest, NewTexturesAreZeroAndLockedPitchLeavesRowsApart) {
  // 256 texels make a 1 KiB row, which is padded so that callers must step by the pitch. A
  // level of 10 MiB is mapped on its own, in large pages: every texel to its last is there.
  struct {
    UINT width, height;
  } cases[] = {{256, 4}, {1024, 4}, {768, 4}, {3, 4}, {4096, 640}};
  for (const auto& c : cases) {
    for (int round = 0; round < 2; ++round) {  // the second one where the first was released
      Com<IDirect3DTexture9> texture;
      ASSERT_EQ(device->CreateTexture(c.width, c.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr),
                S_OK);
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
      EXPECT_GE(locked.Pitch, static_cast<std::int32_t>(c.width * 4));
      if (c.width == 256 || c.width == 1024 || c.width == 4096) {
        EXPECT_GT(locked.Pitch, static_cast<std::int32_t>(c.width * 4)) << c.width;
      }
      for (UINT y = 0; y < c.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     locked.Pitch * static_cast<std::int32_t>(y));
        for (UINT x = 0; x < c.width; ++x) ASSERT_EQ(row[x], 0u) << c.width << "x" << c.height << " at " << x << "," << y;
        row[c.width - 1] = 0xFFFFFFFFu;
      }
      EXPECT_EQ(texture->UnlockRect(0), S_OK);
    }
  }
}

TEST_F(PresentTest, LevelCountZeroMakesTheFullChain) {
  struct {
    UINT width, height, levels;
  } cases[] = {{256, 192, 9}, {1024, 768, 11}, {1, 1, 1}, {8192, 2, 14}, {5, 3, 3}};
  for (const auto& c : cases) {
    Com<IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateTexture(c.width, c.height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
    EXPECT_EQ(texture->GetLevelCount(), c.levels) << c.width << "x" << c.height;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(c.levels - 1, &desc), S_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, c.width);
    EXPECT_EQ(desc.Height, c.height);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  }
}

TEST_F(PresentTest, TextureContentLastsAcrossFrames) {
  Com<IDirect3DTexture9> texture = MakeTexture(2, 2, {1, 2, 3, 4});
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  }
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(bits)[1], 2u);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(bits + locked.Pitch)[0], 3u);
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
}

TEST(OutOfMemoryTest, AFailedAllocationIsAnsweredNotFatal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves the address space the limit would take away";
#else
  EXPECT_EXIT(
      {
        HeadlessScope scope({{64, 64, 60}}, {64, 64, 60});
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p = FullscreenParams(64, 64, 60);
        IDirect3DDevice9* device = nullptr;
        if (d3d == nullptr || d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device) != S_OK)
          std::_Exit(2);
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
          std::fclose(statm);
        }
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // 64 MB more than now: far below the 340 MB of an 8192x8192 chain.
        limit.rlim_cur = pages * 4096 + (64u << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(std::uintptr_t{0xdeadbeef});
        const HRESULT hr = device->CreateTexture(8192, 8192, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        std::_Exit(hr == E_OUTOFMEMORY && texture == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace d3d9_test

namespace d3d9_test {
namespace {

TEST(BackBufferLockTest, OnlyALockableBackBufferLocks) {
  HeadlessScope scope({{64, 32, 60}}, {64, 32, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  for (DWORD flags : {DWORD{0}, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER}) {
    D3DPRESENT_PARAMETERS p = FullscreenParams(64, 32, 60);
    p.Flags = flags;
    Com<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.put()), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), S_OK);
    Com<IDirect3DSurface9> surface;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.put()), S_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 32u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    D3DLOCKED_RECT locked{4, reinterpret_cast<void*>(std::uintptr_t{0xdeadbeef})};
    const RECT corner{60, 30, 64, 32};
    if (flags == 0) {
      EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
      EXPECT_EQ(locked.pBits, nullptr);
      continue;
    }
    ASSERT_EQ(surface->LockRect(&locked, &corner, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[3], 0xFF336699u);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(surface->UnlockRect(), S_OK);
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);
  }
}

// A windowed device shows its frames in its window without taking the display; a full-screen one
// reset to windowed gives the mode back and goes on in the window; a windowed one never takes
// the display from a full-screen device beside it.
TEST(WindowedDevice, ShowsItsFramesInTheWindowWithoutAModeSwitch) {
  HeadlessScope scope({{640, 480, 60}, {800, 600, 60}}, {800, 600, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  D3DPRESENT_PARAMETERS windowed = FullscreenParams(320, 200, 0);
  windowed.Windowed = TRUE;
  Com<IDirect3DDevice9> device;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &windowed,
                              device.put()),
            S_OK);
  EXPECT_TRUE(scope.state->windowed);
  EXPECT_EQ(scope.state->windowedWindow, FakeWindow());
  EXPECT_FALSE(scope.state->fullscreen);
  EXPECT_EQ(scope.state->currentMode.width, 800u);
}

TEST(WindowedDevice, AFullScreenDeviceResetToWindowedGivesTheModeBack) {
  HeadlessScope scope({{640, 480, 60}, {800, 600, 60}}, {800, 600, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  D3DPRESENT_PARAMETERS p = FullscreenParams(640, 480, 60);
  Com<IDirect3DDevice9> device;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.put()),
            S_OK);
  ASSERT_TRUE(scope.state->fullscreen);
  D3DPRESENT_PARAMETERS windowed = FullscreenParams(640, 480, 0);
  windowed.Windowed = TRUE;
  ASSERT_EQ(device->Reset(&windowed), S_OK);
  EXPECT_FALSE(scope.state->fullscreen);
  EXPECT_TRUE(scope.state->windowed);
  EXPECT_EQ(scope.state->currentMode.width, 800u);
}

TEST(WindowedDevice, LeavesTheDisplayToAFullScreenDeviceBesideIt) {
  HeadlessScope scope({{640, 480, 60}, {800, 600, 60}}, {800, 600, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  D3DPRESENT_PARAMETERS p = FullscreenParams(640, 480, 60);
  Com<IDirect3DDevice9> fullscreen;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                              fullscreen.put()),
            S_OK);
  D3DPRESENT_PARAMETERS windowed = FullscreenParams(320, 200, 0);
  windowed.Windowed = TRUE;
  Com<IDirect3DDevice9> beside;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &windowed,
                              beside.put()),
            S_OK);
  EXPECT_TRUE(scope.state->fullscreen);
  EXPECT_EQ(scope.state->currentMode.width, 640u);
}

}  // namespace
}  // namespace d3d9_test
