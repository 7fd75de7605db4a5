// A software device on a headless display, and the helpers the tests share.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/com.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/display/headless/headless_display.h"

namespace d3d9_test {

// A test name from a case's `name`, with everything but letters and digits made '_'.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string out;
  for (const char* p = info.param.name; *p != '\0'; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return out;
}

// Any non-null value stands for a window on the headless display.
inline HWND FakeWindow() { return reinterpret_cast<HWND>(std::uintptr_t{0x1234}); }

// The parameters a full-screen program passes: lockable A8R8G8B8 back buffer, D24S8 depth,
// one refresh per frame.
D3DPRESENT_PARAMETERS FullscreenParams(UINT width, UINT height, UINT rate);

// Puts the headless display behind Direct3DCreate9 for the life of the object, and ends, as the
// conformance tests end, by checking that nothing made on it is left: each object holds the one
// that made it (a resource its device, a device its Direct3D object, which holds the display), so
// a display still held at the end is a reference left somewhere.
class HeadlessScope {
 public:
  explicit HeadlessScope(std::vector<d3d9::DisplayMode> modes, d3d9::DisplayMode current);
  ~HeadlessScope();
  std::shared_ptr<d3d9::HeadlessState> state;
};

struct TexVertex {
  float x, y, z, rhw, u, v;
};
constexpr DWORD kTexFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Reads the back buffer as rows of A8R8G8B8 values.
std::vector<std::uint32_t> ReadBackBuffer(IDirect3DDevice9* device, UINT* width = nullptr, UINT* height = nullptr);

// Fills level 0 of a texture, one value per texel, stepping by the locked pitch.
void FillTexture(IDirect3DTexture9* texture, UINT width, UINT height, const std::vector<std::uint32_t>& texels);

// The count an object is left with once ref lets go of it: 0 where ref held the last reference.
template <typename T>
ULONG ReleaseLast(Com<T>& ref) {
  T* object = ref.get();
  object->AddRef();
  ref.Reset();
  return object->Release();
}

// Ends by releasing the device and then the Direct3D object, each expected to go with its last
// reference, once the test and the fixture's own members have let go of what they made.
class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest(UINT width = 64, UINT height = 48);
  ~DeviceTest() override;
  void SetUp() override;

  // Draws the vertices as a strip (or list) from a fresh vertex buffer.
  void Draw(const std::vector<TexVertex>& vertices, D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP);
  Com<IDirect3DTexture9> MakeTexture(UINT width, UINT height, const std::vector<std::uint32_t>& texels);
  std::vector<std::uint32_t> Pixels() { return ReadBackBuffer(device.get()); }

  UINT width_, height_;
  std::unique_ptr<HeadlessScope> scope;
  Com<IDirect3D9> d3d;
  Com<IDirect3DDevice9> device;
};

}  // namespace d3d9_test
