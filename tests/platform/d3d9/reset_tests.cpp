// A lost device and its way back: TestCooperativeLevel, Reset and the state between them, as
// Direct3D 9 documents them. D3DPOOL_DEFAULT resources must be let go of before a Reset;
// managed textures keep their texels through it.
#include <gtest/gtest.h>

#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

class ResetTest : public DeviceTest {
 protected:
  D3DPRESENT_PARAMETERS params = FullscreenParams(64, 48, 60);

  Com<IDirect3DVertexBuffer9> DefaultPoolBuffer() {
    Com<IDirect3DVertexBuffer9> buffer;
    EXPECT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kTexFvf, D3DPOOL_DEFAULT, buffer.put(), nullptr), S_OK);
    return buffer;
  }
  void WindowComesBack() { scope->state->restorable = true; }
};

TEST_F(ResetTest, LostUntilTheDisplayCanBeTakenThenNotResetUntilReset) {
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
  scope->state->MakeLost();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);
  WindowComesBack();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->BeginScene(), D3DERR_DEVICELOST);
  EXPECT_FALSE(scope->state->fullscreen);
  ASSERT_EQ(device->Reset(&params), S_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
  EXPECT_TRUE(scope->state->fullscreen);
  EXPECT_EQ(scope->state->fullscreenMode.width, 64u);
  EXPECT_EQ(scope->state->fullscreenMode.refreshRate, 60u);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), S_OK);
  ASSERT_EQ(device->BeginScene(), S_OK);
  ASSERT_EQ(device->EndScene(), S_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(scope->state->frames.size(), 1u);
  EXPECT_EQ(scope->state->frames.back().At(5, 5), 0xFF0000FFu);
}

TEST_F(ResetTest, HeldDefaultPoolResourcesRefuseTheResetUntilLetGo) {
  Com<IDirect3DVertexBuffer9> buffer = DefaultPoolBuffer();
  Com<IDirect3DTexture9> texture;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, texture.put(), nullptr), S_OK);
  scope->state->MakeLost();
  WindowComesBack();
  EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  buffer.Reset();
  EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  texture.Reset();
  EXPECT_EQ(device->Reset(&params), S_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
}

TEST_F(ResetTest, AHeldBackBufferRefusesTheReset) {
  Com<IDirect3DSurface9> back;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put()), S_OK);
  EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
  back.Reset();
  EXPECT_EQ(device->Reset(&params), S_OK);
}

TEST_F(ResetTest, ADefaultPoolBufferOnlyBoundIsUnboundByTheReset) {
  Com<IDirect3DVertexBuffer9> buffer = DefaultPoolBuffer();
  ASSERT_EQ(device->SetStreamSource(0, buffer.get(), 0, sizeof(TexVertex)), S_OK);
  buffer.Reset();
  ASSERT_EQ(device->Reset(&params), S_OK);
  IDirect3DVertexBuffer9* bound = nullptr;
  UINT offset = 1, stride = 1;
  ASSERT_EQ(device->GetStreamSource(0, &bound, &offset, &stride), S_OK);
  EXPECT_EQ(bound, nullptr);
}

TEST_F(ResetTest, ManagedTexturesKeepTheirTexelsAndTheStatesStartAgain) {
  Com<IDirect3DTexture9> texture = MakeTexture(2, 2, {1u, 2u, 3u, 4u});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
  ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), S_OK);
  scope->state->MakeLost();
  WindowComesBack();
  ASSERT_EQ(device->Reset(&params), S_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  const auto* row = static_cast<const std::uint32_t*>(locked.pBits);
  EXPECT_EQ(row[1], 2u);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) + locked.Pitch)[0], 3u);
  ASSERT_EQ(texture->UnlockRect(0), S_OK);
  IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(std::uintptr_t{1});
  ASSERT_EQ(device->GetTexture(0, &bound), S_OK);
  EXPECT_EQ(bound, nullptr);
  DWORD value = 0;
  ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &value), S_OK);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
  ASSERT_EQ(device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value), S_OK);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
}

TEST_F(ResetTest, ANewSizeAndFormatMakeANewBackBuffer) {
  scope->state->modes.push_back({32, 24, 60});
  D3DPRESENT_PARAMETERS smaller = FullscreenParams(32, 24, 60);
  smaller.BackBufferFormat = D3DFMT_X8R8G8B8;
  ASSERT_EQ(device->Reset(&smaller), S_OK);
  Com<IDirect3DSurface9> back;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put()), S_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(back->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.Width, 32u);
  EXPECT_EQ(desc.Height, 24u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(scope->state->fullscreenMode.width, 32u);
}

struct BadReset {
  const char* name;
  void (*spoil)(D3DPRESENT_PARAMETERS*);
  HRESULT expected;
};

const BadReset kBadResets[] = {
    {"too many back buffers", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = 4; }, D3DERR_INVALIDCALL},
    {"unknown swap effect", [](D3DPRESENT_PARAMETERS* p) { p->SwapEffect = static_cast<D3DSWAPEFFECT>(9); },
     D3DERR_INVALIDCALL},
    {"depth format D16", [](D3DPRESENT_PARAMETERS* p) { p->AutoDepthStencilFormat = D3DFMT_D16; }, D3DERR_INVALIDCALL},
    {"mode the display lacks", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferWidth = 100; }, D3DERR_NOTAVAILABLE},
};

class BadResetTest : public ResetTest, public ::testing::WithParamInterface<BadReset> {};

TEST_P(BadResetTest, FailsAndLeavesTheDeviceToBeResetAgain) {
  GetParam().spoil(&params);
  EXPECT_EQ(device->Reset(&params), GetParam().expected);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS good = FullscreenParams(64, 48, 60);
  EXPECT_EQ(device->Reset(&good), S_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Parameters, BadResetTest, ::testing::ValuesIn(kBadResets), CaseName<BadReset>);

TEST_F(ResetTest, WithoutParametersIsRefused) { EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL); }

}  // namespace
}  // namespace d3d9_test
