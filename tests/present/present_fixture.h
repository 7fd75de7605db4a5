// The Direct3D steps on a headless display offering a few modes, with two screen files of
// their own and what the display showed at hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/headless/headless_display.h"
#include "present/present.h"
#include "tests/present/texture_texels.h"
#include "tests/support/reference/reference_frame.h"
#include "tests/support/reference/screen_files.h"

namespace presenttest {

// The headless display never looks inside the window handle; any distinct value will do.
inline int windowStandIn;
inline HWND const kWindow = reinterpret_cast<HWND>(&windowStandIn);

// Bytes of a seeded generator: screens of their own for a test.
inline std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

class Present : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_shared<d3d9::HeadlessState>();
    display_->modes = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}, {1280, 1024, 60}, {1920, 1080, 60}};
    display_->currentMode = {1920, 1080, 60};
    d3d9::SetDisplayFactory([display = display_] { return std::make_unique<d3d9::HeadlessDisplay>(display); });
    ShowB = false;
  }
  void TearDown() override {
    objects_ = DeviceObjects{};
    d3d9::SetDisplayFactory({});
  }

  // InitD3D, InitGeometry and LoadScreens as the main window runs them.
  void StartUp() {
    ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);
    ASSERT_EQ(InitGeometry(objects_, ComputeGeometry(settings_)), S_OK);
    ASSERT_EQ(LoadScreens(objects_, screens_.Path("texture0.$c"), screens_.Path("texture1.$c"), settings_,
                          BuildColourTables(settings_)),
              S_OK);
  }

  HRESULT RenderFrame() {
    return Render(objects_, settings_, [this] { ++pumped_; });
  }

  reference::Picture32 LastFrame() const {
    const d3d9::HeadlessFrame& presented = display_->frames.back();
    return {static_cast<int>(presented.width), static_cast<int>(presented.height), presented.pixels};
  }

  reference::Picture32 Expected(Picture picture) const {
    return reference::ExpectedFrame(picture, screens_.Screen0(), screens_.Screen1(), settings_);
  }

  DWORD Sampler(D3DSAMPLERSTATETYPE type) const {
    DWORD value = 0xdeadbeef;
    EXPECT_EQ(objects_.device->GetSamplerState(0, type, &value), S_OK);
    return value;
  }

  DWORD RenderState(D3DRENDERSTATETYPE type) const {
    DWORD value = 0xdeadbeef;
    EXPECT_EQ(objects_.device->GetRenderState(type, &value), S_OK);
    return value;
  }

  std::vector<std::uint32_t> Texels(IDirect3DTexture9* texture) const { return reference::TextureTexels(texture); }

  std::shared_ptr<d3d9::HeadlessState> display_;
  reference::ScreenFolder screens_;
  ViewerSettings settings_;
  DeviceObjects objects_;
  int pumped_ = 0;
};

}  // namespace presenttest
