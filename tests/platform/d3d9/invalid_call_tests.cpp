// Calls Direct3D 9 refuses, with the code each must answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

struct DeviceCall {
  const char* name;
  HRESULT expected;
  std::function<HRESULT(IDirect3DDevice9*)> call;
};

HRESULT MakeTexture(IDirect3DDevice9* d, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                    HANDLE* shared = nullptr) {
  Com<IDirect3DTexture9> texture;
  return d->CreateTexture(w, h, levels, usage, format, pool, texture.put(), shared);
}

HRESULT MakeBuffer(IDirect3DDevice9* d, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
  Com<IDirect3DVertexBuffer9> buffer;
  return d->CreateVertexBuffer(length, usage, fvf, pool, buffer.put(), nullptr);
}

HRESULT WithTexture(IDirect3DDevice9* d, const std::function<HRESULT(IDirect3DTexture9*)>& f) {
  Com<IDirect3DTexture9> texture;
  if (FAILED(d->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr))) return E_FAIL;
  return f(texture.get());
}

HRESULT WithBuffer(IDirect3DDevice9* d, const std::function<HRESULT(IDirect3DVertexBuffer9*)>& f) {
  Com<IDirect3DVertexBuffer9> buffer;
  if (FAILED(d->CreateVertexBuffer(96, 0, kTexFvf, D3DPOOL_DEFAULT, buffer.put(), nullptr))) return E_FAIL;
  return f(buffer.get());
}

// Binds a 4-vertex buffer and draws from it.
HRESULT DrawFrom(IDirect3DDevice9* d, DWORD fvf, UINT stride, D3DPRIMITIVETYPE type, UINT start, UINT count) {
  return WithBuffer(d, [&](IDirect3DVertexBuffer9* b) {
    d->SetStreamSource(0, b, 0, stride);
    d->SetFVF(fvf);
    const HRESULT hr = d->DrawPrimitive(type, start, count);
    d->SetStreamSource(0, nullptr, 0, 0);
    return hr;
  });
}

HANDLE* SomeHandle() {
  static HANDLE handle = nullptr;
  return &handle;
}

const DeviceCall kDeviceCalls[] = {
    {"texture width 0", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }},
    {"texture height 0", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }},
    {"texture width 8193", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 8193, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }},
    {"texture height 8193", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 8193, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }},
    {"texture 8192 wide", S_OK, [](auto d) { return MakeTexture(d, 8192, 1, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }},
    {"texture more levels than the chain", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }},
    {"texture format R5G6B5", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED); }},
    {"texture format D24S8", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 4, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED); }},
    {"texture pool 4", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 4, 1, 0, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(4)); }},
    {"texture dynamic and managed", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }},
    {"texture render target", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT); }},
    {"texture shared handle", D3DERR_INVALIDCALL, [](auto d) { return MakeTexture(d, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, SomeHandle()); }},
    {"texture no out-pointer", D3DERR_INVALIDCALL, [](auto d) { return d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr); }},
    {"lock level past the chain", D3DERR_INVALIDCALL, [](auto d) { return WithTexture(d, [](auto t) { D3DLOCKED_RECT r; return t->LockRect(4, &r, nullptr, 0); }); }},
    {"lock without a result", D3DERR_INVALIDCALL, [](auto d) { return WithTexture(d, [](auto t) { return t->LockRect(0, nullptr, nullptr, 0); }); }},
    {"lock twice", D3DERR_INVALIDCALL, [](auto d) { return WithTexture(d, [](auto t) { D3DLOCKED_RECT r; t->LockRect(0, &r, nullptr, 0); return t->LockRect(0, &r, nullptr, 0); }); }},
    {"lock rectangle outside", D3DERR_INVALIDCALL, [](auto d) { return WithTexture(d, [](auto t) { D3DLOCKED_RECT r; RECT rc{4, 4, 9, 8}; return t->LockRect(0, &r, &rc, 0); }); }},
    {"lock empty rectangle", D3DERR_INVALIDCALL, [](auto d) { return WithTexture(d, [](auto t) { D3DLOCKED_RECT r; RECT rc{4, 4, 4, 8}; return t->LockRect(0, &r, &rc, 0); }); }},
    {"unlock what is not locked", S_OK, [](auto d) { return WithTexture(d, [](auto t) { return t->UnlockRect(0); }); }},
    {"unlock a level past the chain", D3DERR_INVALIDCALL, [](auto d) { return WithTexture(d, [](auto t) { return t->UnlockRect(4); }); }},
    {"level description past the chain", D3DERR_INVALIDCALL, [](auto d) { return WithTexture(d, [](auto t) { D3DSURFACE_DESC s; return t->GetLevelDesc(4, &s); }); }},
    {"buffer length 0", D3DERR_INVALIDCALL, [](auto d) { return MakeBuffer(d, 0, 0, 0, D3DPOOL_DEFAULT); }},
    {"buffer shorter than a vertex", D3DERR_INVALIDCALL, [](auto d) { return MakeBuffer(d, 23, 0, kTexFvf, D3DPOOL_DEFAULT); }},
    {"buffer in the scratch pool", D3DERR_INVALIDCALL, [](auto d) { return MakeBuffer(d, 96, 0, kTexFvf, D3DPOOL_SCRATCH); }},
    {"buffer dynamic and managed", D3DERR_INVALIDCALL, [](auto d) { return MakeBuffer(d, 96, D3DUSAGE_DYNAMIC, kTexFvf, D3DPOOL_MANAGED); }},
    {"buffer lock past the end", D3DERR_INVALIDCALL, [](auto d) { return WithBuffer(d, [](auto b) { void* p; return b->Lock(48, 49, &p, 0); }); }},
    {"buffer lock offset past the end", D3DERR_INVALIDCALL, [](auto d) { return WithBuffer(d, [](auto b) { void* p; return b->Lock(97, 0, &p, 0); }); }},
    {"buffer lock without a result", D3DERR_INVALIDCALL, [](auto d) { return WithBuffer(d, [](auto b) { return b->Lock(0, 96, nullptr, 0); }); }},
    {"buffer unlock what is not locked", D3DERR_INVALIDCALL, [](auto d) { return WithBuffer(d, [](auto b) { return b->Unlock(); }); }},
    {"begin scene twice", D3DERR_INVALIDCALL, [](auto d) { d->BeginScene(); const HRESULT hr = d->BeginScene(); d->EndScene(); return hr; }},
    {"end scene without begin", D3DERR_INVALIDCALL, [](auto d) { return d->EndScene(); }},
    {"end scene twice", D3DERR_INVALIDCALL, [](auto d) { d->BeginScene(); d->EndScene(); return d->EndScene(); }},
    {"clear a count without rectangles", S_OK, [](auto d) { return d->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }},
    {"clear nothing", D3DERR_INVALIDCALL, [](auto d) { return d->Clear(0, nullptr, 0, 0, 1.0f, 0); }},
    {"clear an unknown flag", D3DERR_INVALIDCALL, [](auto d) { return d->Clear(0, nullptr, 0x8 | D3DCLEAR_TARGET, 0, 1.0f, 0); }},
    {"clear depth above 1", D3DERR_INVALIDCALL, [](auto d) { return d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0); }},
    {"clear depth below 0", D3DERR_INVALIDCALL, [](auto d) { return d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, -0.1f, 0); }},
    {"render state 256", D3DERR_INVALIDCALL, [](auto d) { return d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(256), 0); }},
    {"render state read without a result", D3DERR_INVALIDCALL, [](auto d) { return d->GetRenderState(D3DRS_ZENABLE, nullptr); }},
    {"stage state on stage 8", D3DERR_INVALIDCALL, [](auto d) { return d->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_MODULATE); }},
    {"stage state 0", D3DERR_INVALIDCALL, [](auto d) { return d->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(0), 0); }},
    {"sampler 16", D3DERR_INVALIDCALL, [](auto d) { return d->SetSamplerState(16, D3DSAMP_MAGFILTER, D3DTEXF_POINT); }},
    {"vertex sampler 257", S_OK, [](auto d) { return d->SetSamplerState(257, D3DSAMP_MAGFILTER, D3DTEXF_POINT); }},
    {"sampler state 14", D3DERR_INVALIDCALL, [](auto d) { return d->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 0); }},
    {"texture on stage 16", D3DERR_INVALIDCALL, [](auto d) { return d->SetTexture(16, nullptr); }},
    {"system-memory texture bound", D3DERR_INVALIDCALL, [](auto d) { Com<IDirect3DTexture9> t; d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, t.put(), nullptr); return d->SetTexture(0, t.get()); }},
    {"stream 16", D3DERR_INVALIDCALL, [](auto d) { return d->SetStreamSource(16, nullptr, 0, 24); }},
    {"stream offset not a multiple of 4", D3DERR_INVALIDCALL, [](auto d) { return WithBuffer(d, [&](auto b) { return d->SetStreamSource(0, b, 2, 24); }); }},
    {"draw without a stream", D3DERR_INVALIDCALL, [](auto d) { d->SetFVF(kTexFvf); return d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }},
    {"draw a point list", D3DERR_INVALIDCALL, [](auto d) { return DrawFrom(d, kTexFvf, 24, D3DPT_POINTLIST, 0, 1); }},
    {"draw a line strip", D3DERR_INVALIDCALL, [](auto d) { return DrawFrom(d, kTexFvf, 24, D3DPT_LINESTRIP, 0, 1); }},
    {"draw past the buffer", D3DERR_INVALIDCALL, [](auto d) { return DrawFrom(d, kTexFvf, 24, D3DPT_TRIANGLESTRIP, 0, 3); }},
    {"draw a list past the buffer", D3DERR_INVALIDCALL, [](auto d) { return DrawFrom(d, kTexFvf, 24, D3DPT_TRIANGLELIST, 2, 1); }},
    {"draw the whole buffer", S_OK, [](auto d) { return DrawFrom(d, kTexFvf, 24, D3DPT_TRIANGLESTRIP, 0, 2); }},
    {"draw a stride shorter than the vertex", D3DERR_INVALIDCALL, [](auto d) { return DrawFrom(d, kTexFvf, 20, D3DPT_TRIANGLESTRIP, 0, 1); }},
    {"draw untransformed vertices", D3DERR_INVALIDCALL, [](auto d) { return DrawFrom(d, D3DFVF_XYZ | D3DFVF_TEX1, 20, D3DPT_TRIANGLESTRIP, 0, 1); }},
    {"draw no primitives", S_OK, [](auto d) { return DrawFrom(d, kTexFvf, 24, D3DPT_TRIANGLESTRIP, 0, 0); }},
    {"back buffer of swap chain 1", D3DERR_INVALIDCALL, [](auto d) { Com<IDirect3DSurface9> s; return d->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, s.put()); }},
    {"back buffer 1 of 1", D3DERR_INVALIDCALL, [](auto d) { Com<IDirect3DSurface9> s; return d->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, s.put()); }},
    {"present a source rectangle", D3DERR_INVALIDCALL, [](auto d) { RECT r{0, 0, 4, 4}; return d->Present(&r, nullptr, nullptr, nullptr); }},
    {"present to another window", D3DERR_INVALIDCALL, [](auto d) { return d->Present(nullptr, nullptr, FakeWindow(), nullptr); }},
    {"fvf read without a result", D3DERR_INVALIDCALL, [](auto d) { return d->GetFVF(nullptr); }},
};

class DeviceCallTest : public DeviceTest, public ::testing::WithParamInterface<DeviceCall> {};

TEST_P(DeviceCallTest, AnswersTheDocumentedCode) {
  EXPECT_EQ(GetParam().call(device.get()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Calls, DeviceCallTest, ::testing::ValuesIn(kDeviceCalls), CaseName<DeviceCall>);

// CreateDevice: each case changes one field of the parameters a full-screen program passes.
struct CreateCase {
  const char* name;
  HRESULT expected;
  std::function<void(D3DPRESENT_PARAMETERS&, UINT& adapter, D3DDEVTYPE& type, HWND& focus, DWORD& behaviour)> change;
};

const CreateCase kCreateCases[] = {
    {"as given", S_OK, [](auto&, auto&, auto&, auto&, auto&) {}},
    {"adapter 1", D3DERR_INVALIDCALL, [](auto&, UINT& a, auto&, auto&, auto&) { a = 1; }},
    {"reference device", D3DERR_NOTAVAILABLE, [](auto&, auto&, D3DDEVTYPE& t, auto&, auto&) { t = D3DDEVTYPE_REF; }},
    {"device type 9", D3DERR_INVALIDCALL, [](auto&, auto&, D3DDEVTYPE& t, auto&, auto&) { t = static_cast<D3DDEVTYPE>(9); }},
    {"no vertex processing", D3DERR_INVALIDCALL, [](auto&, auto&, auto&, auto&, DWORD& b) { b = 0; }},
    {"two vertex processings", D3DERR_INVALIDCALL, [](auto&, auto&, auto&, auto&, DWORD& b) { b |= D3DCREATE_HARDWARE_VERTEXPROCESSING; }},
    {"pure software device", D3DERR_INVALIDCALL, [](auto&, auto&, auto&, auto&, DWORD& b) { b |= D3DCREATE_PUREDEVICE; }},
    {"hardware vertex processing", S_OK, [](auto&, auto&, auto&, auto&, DWORD& b) { b = D3DCREATE_HARDWARE_VERTEXPROCESSING; }},
    {"no window", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, HWND& f, auto&) { p.hDeviceWindow = nullptr; f = nullptr; }},
    {"full-screen without focus window", D3DERR_INVALIDCALL, [](auto&, auto&, auto&, HWND& f, auto&) { f = nullptr; }},
    {"width 0", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.BackBufferWidth = 0; }},
    {"height 0", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.BackBufferHeight = 0; }},
    {"format unknown", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.BackBufferFormat = D3DFMT_UNKNOWN; }},
    {"format R5G6B5", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.BackBufferFormat = D3DFMT_R5G6B5; }},
    {"format X8R8G8B8", S_OK, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.BackBufferFormat = D3DFMT_X8R8G8B8; }},
    {"four back buffers", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.BackBufferCount = 4; }},
    {"no back buffer count", S_OK, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.BackBufferCount = 0; }},
    {"swap effect 0", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.SwapEffect = static_cast<D3DSWAPEFFECT>(0); }},
    {"swap effect 4", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.SwapEffect = static_cast<D3DSWAPEFFECT>(4); }},
    {"copy with two back buffers", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.SwapEffect = D3DSWAPEFFECT_COPY; p.BackBufferCount = 2; }},
    {"multisampling", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(2); }},
    {"multisample quality", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.MultiSampleQuality = 1; }},
    {"depth format D16", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.AutoDepthStencilFormat = D3DFMT_D16; }},
    {"no depth buffer", S_OK, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.EnableAutoDepthStencil = FALSE; p.AutoDepthStencilFormat = D3DFMT_UNKNOWN; }},
    {"unknown flag", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.Flags |= 0x100000; }},
    {"interval two", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.PresentationInterval = D3DPRESENT_INTERVAL_TWO; }},
    {"interval 5", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.PresentationInterval = 5; }},
    {"interval default", S_OK, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT; }},
    {"windowed with a rate", D3DERR_INVALIDCALL, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.Windowed = TRUE; }},
    {"windowed", S_OK, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.Windowed = TRUE; p.FullScreen_RefreshRateInHz = 0; }},
    {"size the display lacks", D3DERR_NOTAVAILABLE, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.BackBufferWidth = 1024; p.BackBufferHeight = 768; }},
    {"rate the display lacks", D3DERR_NOTAVAILABLE, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.FullScreen_RefreshRateInHz = 75; }},
    {"rate 0 is the current one", S_OK, [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&, auto&) { p.FullScreen_RefreshRateInHz = 0; }},
};

class CreateDeviceTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateDeviceTest, AnswersTheDocumentedCode) {
  HeadlessScope scope({{640, 480, 60}, {800, 600, 60}}, {640, 480, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  ASSERT_TRUE(d3d);
  D3DPRESENT_PARAMETERS p = FullscreenParams(800, 600, 60);
  UINT adapter = D3DADAPTER_DEFAULT;
  D3DDEVTYPE type = D3DDEVTYPE_HAL;
  HWND focus = FakeWindow();
  DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  GetParam().change(p, adapter, type, focus, behaviour);
  IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(std::uintptr_t{0xdeadbeef});
  EXPECT_EQ(d3d->CreateDevice(adapter, type, focus, behaviour, &p, &device), GetParam().expected);
  if (FAILED(GetParam().expected)) {
    EXPECT_EQ(device, nullptr);
    // A refused device leaves the display as it was.
    EXPECT_FALSE(scope.state->fullscreen);
    EXPECT_EQ(scope.state->currentMode.width, 640u);
  } else {
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Release(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Parameters, CreateDeviceTest, ::testing::ValuesIn(kCreateCases), CaseName<CreateCase>);

TEST(CreateDeviceCountTest, TooManyBackBuffersWritesBackTheLargestCount) {
  HeadlessScope scope({{800, 600, 60}}, {800, 600, 60});
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  D3DPRESENT_PARAMETERS p = FullscreenParams(800, 600, 60);
  p.BackBufferCount = 7;
  Com<IDirect3DDevice9> device;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.put()),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(p.BackBufferCount, D3DPRESENT_BACK_BUFFERS_MAX);
}

}  // namespace
}  // namespace d3d9_test
