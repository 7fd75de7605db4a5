#include "tests/platform/d3d9/device_fixture.h"

#include <cstring>

namespace d3d9_test {

D3DPRESENT_PARAMETERS FullscreenParams(UINT width, UINT height, UINT rate) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = FakeWindow();
  p.Windowed = FALSE;
  p.EnableAutoDepthStencil = -1;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.FullScreen_RefreshRateInHz = rate;
  p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  return p;
}

HeadlessScope::HeadlessScope(std::vector<d3d9::DisplayMode> modes, d3d9::DisplayMode current)
    : state(std::make_shared<d3d9::HeadlessState>()) {
  state->modes = std::move(modes);
  state->currentMode = current;
  d3d9::SetDisplayFactory(d3d9::HeadlessDisplayFactory(state));
}

HeadlessScope::~HeadlessScope() {
  d3d9::SetDisplayFactory(nullptr);
  EXPECT_EQ(state.use_count(), 1) << "a Direct3D object, or an object that holds one, is left";
}

std::vector<std::uint32_t> ReadBackBuffer(IDirect3DDevice9* device, UINT* width, UINT* height) {
  Com<IDirect3DSurface9> surface;
  EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.put()), S_OK);
  if (!surface) return {};
  D3DSURFACE_DESC desc{};
  EXPECT_EQ(surface->GetDesc(&desc), S_OK);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * desc.Width,
                static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(locked.Pitch) * y,
                desc.Width * 4);
  EXPECT_EQ(surface->UnlockRect(), S_OK);
  if (width != nullptr) *width = desc.Width;
  if (height != nullptr) *height = desc.Height;
  return pixels;
}

void FillTexture(IDirect3DTexture9* texture, UINT width, UINT height, const std::vector<std::uint32_t>& texels) {
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
  for (UINT y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(locked.Pitch) * y,
                texels.data() + static_cast<std::size_t>(y) * width, width * 4);
  ASSERT_EQ(texture->UnlockRect(0), S_OK);
}

DeviceTest::DeviceTest(UINT width, UINT height) : width_(width), height_(height) {}

void DeviceTest::SetUp() {
  scope = std::make_unique<HeadlessScope>(std::vector<d3d9::DisplayMode>{{width_, height_, 60}},
                                          d3d9::DisplayMode{width_, height_, 60});
  d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  ASSERT_TRUE(d3d);
  D3DPRESENT_PARAMETERS p = FullscreenParams(width_, height_, 60);
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                              &p, device.put()),
            S_OK);
}

DeviceTest::~DeviceTest() {
  if (device) {
    EXPECT_EQ(ReleaseLast(device), 0u) << "references to the device are left";
  }
  if (d3d) {
    EXPECT_EQ(ReleaseLast(d3d), 0u) << "references to the Direct3D object are left";
  }
  scope.reset();
}

void DeviceTest::Draw(const std::vector<TexVertex>& vertices, D3DPRIMITIVETYPE type) {
  const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(TexVertex));
  Com<IDirect3DVertexBuffer9> buffer;
  ASSERT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kTexFvf, D3DPOOL_DEFAULT, buffer.put(), nullptr), S_OK);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, bytes, &data, 0), S_OK);
  std::memcpy(data, vertices.data(), bytes);
  ASSERT_EQ(buffer->Unlock(), S_OK);
  ASSERT_EQ(device->SetStreamSource(0, buffer.get(), 0, sizeof(TexVertex)), S_OK);
  ASSERT_EQ(device->SetFVF(kTexFvf), S_OK);
  const UINT primitives = static_cast<UINT>(type == D3DPT_TRIANGLELIST ? vertices.size() / 3 : vertices.size() - 2);
  ASSERT_EQ(device->DrawPrimitive(type, 0, primitives), S_OK);
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), S_OK);
}

Com<IDirect3DTexture9> DeviceTest::MakeTexture(UINT width, UINT height, const std::vector<std::uint32_t>& texels) {
  Com<IDirect3DTexture9> texture;
  EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
  if (texture) FillTexture(texture.get(), width, height, texels);
  return texture;
}

}  // namespace d3d9_test
