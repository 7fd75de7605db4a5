// Reference counts after each call, and out-pointers that a failing call must clear.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

template <typename T>
ULONG RefCount(T* object) {
  object->AddRef();
  return object->Release();
}

template <typename T>
T* Sentinel() {
  return reinterpret_cast<T*>(std::uintptr_t{0xdeadbeef});
}

class RefCountTest : public DeviceTest {};

TEST_F(RefCountTest, DeviceHoldsDirect3DAndResourcesHoldDevice) {
  EXPECT_EQ(RefCount(d3d.get()), 2u);  // ours and the device's
  EXPECT_EQ(RefCount(device.get()), 1u);

  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
  EXPECT_EQ(RefCount(texture), 1u);
  EXPECT_EQ(RefCount(device.get()), 2u);

  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kTexFvf, D3DPOOL_DEFAULT, &buffer, nullptr), S_OK);
  EXPECT_EQ(RefCount(buffer), 1u);
  EXPECT_EQ(RefCount(device.get()), 3u);

  IDirect3DDevice9* owner = nullptr;
  ASSERT_EQ(texture->GetDevice(&owner), S_OK);
  EXPECT_EQ(owner, device.get());
  EXPECT_EQ(owner->Release(), 3u);

  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(RefCount(device.get()), 2u);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(RefCount(device.get()), 1u);

  device.Reset();
  EXPECT_EQ(RefCount(d3d.get()), 1u);
}

TEST_F(RefCountTest, BindingsDoNotShowInTheCountButKeepTheObject) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
  FillTexture(texture, 4, 4, std::vector<std::uint32_t>(16, 0xFF123456u));
  ASSERT_EQ(device->SetTexture(0, texture), S_OK);
  EXPECT_EQ(RefCount(texture), 1u);
  EXPECT_EQ(texture->Release(), 0u);  // still bound
  EXPECT_EQ(RefCount(device.get()), 1u);

  IDirect3DBaseTexture9* bound = Sentinel<IDirect3DBaseTexture9>();
  ASSERT_EQ(device->GetTexture(0, &bound), S_OK);
  ASSERT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(texture));
  EXPECT_EQ(RefCount(bound), 1u);
  EXPECT_EQ(RefCount(device.get()), 2u);
  EXPECT_EQ(bound->Release(), 0u);

  // The content outlived the program's last reference.
  Draw({{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 1, 0}, {0, 8, 0, 1, 0, 1}, {8, 8, 0, 1, 1, 1}});
  EXPECT_EQ(Pixels()[0], 0xFF123456u);

  ASSERT_EQ(device->SetTexture(0, nullptr), S_OK);
  bound = Sentinel<IDirect3DBaseTexture9>();
  ASSERT_EQ(device->GetTexture(0, &bound), S_OK);
  EXPECT_EQ(bound, nullptr);
}

TEST_F(RefCountTest, StreamSourceCountsOnlyWhatIsHandedOut) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, kTexFvf, D3DPOOL_MANAGED, &buffer, nullptr), S_OK);
  ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 24), S_OK);
  EXPECT_EQ(RefCount(buffer), 1u);
  IDirect3DVertexBuffer9* got = Sentinel<IDirect3DVertexBuffer9>();
  UINT offset = 99, stride = 99;
  ASSERT_EQ(device->GetStreamSource(0, &got, &offset, &stride), S_OK);
  EXPECT_EQ(got, buffer);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(stride, 24u);
  EXPECT_EQ(RefCount(buffer), 2u);
  got->Release();
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(RefCount(device.get()), 1u);
}

TEST_F(RefCountTest, BackBufferHoldsTheDeviceOnceWhileReferenced) {
  IDirect3DSurface9* first = nullptr;
  IDirect3DSurface9* second = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &first), S_OK);
  EXPECT_EQ(RefCount(first), 1u);
  EXPECT_EQ(RefCount(device.get()), 2u);
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &second), S_OK);
  EXPECT_EQ(first, second);
  EXPECT_EQ(RefCount(first), 2u);
  EXPECT_EQ(RefCount(device.get()), 2u);
  EXPECT_EQ(second->Release(), 1u);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(RefCount(device.get()), 1u);
}

TEST_F(RefCountTest, ResourceOutlivingItsProgramDeviceReferenceKeepsTheDevice) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
  ASSERT_EQ(device->SetTexture(0, texture), S_OK);
  device.Reset();
  // The display stays in full-screen until the texture lets the device go.
  EXPECT_TRUE(scope->state->fullscreen);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_FALSE(scope->state->fullscreen);
  EXPECT_EQ(RefCount(d3d.get()), 1u);
}

TEST_F(RefCountTest, FailingCallsClearTheirOutPointers) {
  IDirect3DTexture9* texture = Sentinel<IDirect3DTexture9>();
  EXPECT_EQ(device->CreateTexture(0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, nullptr);

  IDirect3DVertexBuffer9* buffer = Sentinel<IDirect3DVertexBuffer9>();
  EXPECT_EQ(device->CreateVertexBuffer(0, 0, kTexFvf, D3DPOOL_DEFAULT, &buffer, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(buffer, nullptr);

  IDirect3DSurface9* surface = Sentinel<IDirect3DSurface9>();
  EXPECT_EQ(device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3DERR_INVALIDCALL);
  EXPECT_EQ(surface, nullptr);

  IDirect3DBaseTexture9* bound = Sentinel<IDirect3DBaseTexture9>();
  EXPECT_EQ(device->GetTexture(16, &bound), D3DERR_INVALIDCALL);
  EXPECT_EQ(bound, nullptr);

  IDirect3DVertexBuffer9* stream = Sentinel<IDirect3DVertexBuffer9>();
  UINT offset = 0xdeadbeef, stride = 0xdeadbeef;
  EXPECT_EQ(device->GetStreamSource(16, &stream, &offset, &stride), D3DERR_INVALIDCALL);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(stride, 0u);

  DWORD value = 0xdeadbeef;
  EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(256), &value), D3DERR_INVALIDCALL);
  EXPECT_EQ(value, 0u);
  value = 0xdeadbeef;
  EXPECT_EQ(device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), &value), D3DERR_INVALIDCALL);
  EXPECT_EQ(value, 0u);
  value = 0xdeadbeef;
  EXPECT_EQ(device->GetTextureStageState(8, D3DTSS_COLOROP, &value), D3DERR_INVALIDCALL);
  EXPECT_EQ(value, 0u);

  Com<IDirect3DTexture9> good;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, good.put(), nullptr), S_OK);
  D3DLOCKED_RECT locked{4, Sentinel<void>()};
  EXPECT_EQ(good->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(locked.pBits, nullptr);

  Com<IDirect3DVertexBuffer9> vb;
  ASSERT_EQ(device->CreateVertexBuffer(24, 0, kTexFvf, D3DPOOL_DEFAULT, vb.put(), nullptr), S_OK);
  void* data = Sentinel<void>();
  EXPECT_EQ(vb->Lock(0, 25, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(data, nullptr);

  IDirect3DDevice9* second = Sentinel<IDirect3DDevice9>();
  D3DPRESENT_PARAMETERS p = FullscreenParams(width_, height_, 60);
  EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &second),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(second, nullptr);
}

TEST(Direct3DCreate9Test, AcceptsTheSdkVersionsOfDirect3D9Only) {
  HeadlessScope scope({{640, 480, 60}}, {640, 480, 60});
  for (UINT version : {D3D_SDK_VERSION, 32u, 31u, 0x8000001Fu}) {
    IDirect3D9* d3d = Direct3DCreate9(version);
    ASSERT_NE(d3d, nullptr) << version;
    EXPECT_EQ(d3d->Release(), 0u);
  }
  for (UINT version : {0u, 30u, 33u, 0x80000021u, 220u}) EXPECT_EQ(Direct3DCreate9(version), nullptr) << version;
}

TEST(Direct3DCreate9Test, NoDisplayMeansNoDirect3D) {
  d3d9::SetDisplayFactory([] { return std::unique_ptr<d3d9::Display>(); });
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
  d3d9::SetDisplayFactory(nullptr);
}

}  // namespace
}  // namespace d3d9_test
