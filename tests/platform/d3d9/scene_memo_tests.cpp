// The scene memo is invisible: a device that keeps scenes presents, after every kind of change
// between frames, exactly what a device that draws every frame presents; and in the steady
// state of an alternation it does keep them (the display is told the frame is one it had).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>

#include "platform/d3d9/scene_memo.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

constexpr UINT kWidth = 80, kHeight = 60;

// What a frame of a textured-quad program sets and draws, and the objects it draws with.
struct Program {
  Com<IDirect3D9> d3d;
  Com<IDirect3DDevice9> device;
  Com<IDirect3DTexture9> textures[2];
  Com<IDirect3DVertexBuffer9> quad;
  DWORD filter = D3DTEXF_NONE;
  D3DCOLOR clearColour = 0;
  bool clearTarget = true;
  int shown = 0;

  void Frame() {
    device->Clear(0, nullptr, clearTarget ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_ZBUFFER, clearColour,
                  1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetStreamSource(0, quad.get(), 0, sizeof(TexVertex));
    device->SetFVF(kTexFvf);
    device->SetTexture(0, textures[shown].get());
    shown ^= 1;
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  }
};

void WriteQuad(IDirect3DVertexBuffer9* buffer, float x0, float y0, float x1, float y1) {
  const TexVertex v[4] = {{x0, y0, 0, 1, 0, 0}, {x1, y0, 0, 1, 1, 0}, {x0, y1, 0, 1, 0, 1}, {x1, y1, 0, 1, 1, 1}};
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, sizeof v, &data, 0), S_OK);
  std::memcpy(data, v, sizeof v);
  ASSERT_EQ(buffer->Unlock(), S_OK);
}

std::vector<std::uint32_t> Pattern(UINT w, UINT h, std::uint32_t seed) {
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < texels.size(); ++i)
    texels[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 2654435761u + seed) & 0xFFFFFF);
  return texels;
}

void SetUpProgram(Program& p) {
  p.d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  ASSERT_TRUE(p.d3d);
  D3DPRESENT_PARAMETERS params = FullscreenParams(kWidth, kHeight, 60);
  ASSERT_EQ(p.d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                p.device.put()),
            S_OK);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(p.device->CreateTexture(16, 12, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, p.textures[i].put(), nullptr),
              S_OK);
    FillTexture(p.textures[i].get(), 16, 12, Pattern(16, 12, 77u * static_cast<std::uint32_t>(i + 1)));
  }
  ASSERT_EQ(p.device->CreateVertexBuffer(4 * sizeof(TexVertex), D3DUSAGE_WRITEONLY, kTexFvf, D3DPOOL_DEFAULT,
                                         p.quad.put(), nullptr),
            S_OK);
  WriteQuad(p.quad.get(), 8, 6, 71, 53);
}

struct Change {
  const char* name;
  std::function<void(Program&)> apply;
};

const Change kChanges[] = {
    {"nothing", [](Program&) {}},
    {"texel rewritten", [](Program& p) {
       D3DLOCKED_RECT r{};
       ASSERT_EQ(p.textures[0]->LockRect(0, &r, nullptr, 0), S_OK);
       static_cast<std::uint32_t*>(r.pBits)[5] = 0xFF00FF00u;
       ASSERT_EQ(p.textures[0]->UnlockRect(0), S_OK);
     }},
    {"texture locked and left as it was", [](Program& p) {
       D3DLOCKED_RECT r{};
       ASSERT_EQ(p.textures[0]->LockRect(0, &r, nullptr, 0), S_OK);
       ASSERT_EQ(p.textures[0]->UnlockRect(0), S_OK);
     }},
    {"vertex buffer rewritten", [](Program& p) { WriteQuad(p.quad.get(), 3, 2, 60, 41); }},
    {"render state", [](Program& p) { p.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER); }},
    {"sampler state", [](Program& p) { p.filter = D3DTEXF_LINEAR; }},
    {"address mode", [](Program& p) { p.device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR); }},
    {"stage state", [](Program& p) { p.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE); }},
    {"texture factor", [](Program& p) {
       p.device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF406080u);
       p.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
     }},
    {"clear colour", [](Program& p) { p.clearColour = 0xFF102030u; }},
    {"back buffer written through a lock", [](Program& p) {
       Com<IDirect3DSurface9> back;
       ASSERT_EQ(p.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put()), S_OK);
       D3DLOCKED_RECT r{};
       ASSERT_EQ(back->LockRect(&r, nullptr, 0), S_OK);
       static_cast<std::uint32_t*>(r.pBits)[0] = 0xFFFFFFFFu;
       ASSERT_EQ(back->UnlockRect(), S_OK);
     }},
    {"frames drawn over the last one", [](Program& p) { p.clearTarget = false; }},
    {"texture drawn over without clearing, then rewritten", [](Program& p) {
       p.clearTarget = false;
       FillTexture(p.textures[1].get(), 16, 12, Pattern(16, 12, 5));
     }},
};

class SceneMemoTest : public ::testing::TestWithParam<Change> {
 protected:
  void TearDown() override { d3d9::AllowSceneMemo(true); }

  // Four frames of the alternation, the change, and three more.
  std::deque<d3d9::HeadlessFrame> Run(bool memo) {
    d3d9::AllowSceneMemo(memo);
    HeadlessScope scope({{kWidth, kHeight, 60}}, {kWidth, kHeight, 60});
    Program p;
    SetUpProgram(p);
    for (int i = 0; i < 4; ++i) p.Frame();
    GetParam().apply(p);
    for (int i = 0; i < 3; ++i) p.Frame();
    return scope.state->frames;
  }
};

TEST_P(SceneMemoTest, FramesAfterTheChangeEqualThoseOfADeviceThatDrawsEveryFrame) {
  const auto kept = Run(true);
  const auto drawn = Run(false);
  ASSERT_EQ(kept.size(), 7u);
  ASSERT_EQ(drawn.size(), 7u);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].pixels, drawn[i].pixels) << "frame " << i;
    EXPECT_EQ(drawn[i].frameId, 0u) << "frame " << i;
  }
  // The alternation was kept before the change: the third and fourth frames are the first two.
  EXPECT_NE(kept[0].frameId, 0u);
  EXPECT_NE(kept[0].frameId, kept[1].frameId);
  EXPECT_EQ(kept[2].frameId, kept[0].frameId);
  EXPECT_EQ(kept[3].frameId, kept[1].frameId);
}

INSTANTIATE_TEST_SUITE_P(Changes, SceneMemoTest, ::testing::ValuesIn(kChanges), CaseName<Change>);

TEST(SceneMemo, AChangedFrameIsToldAsNewAndTheKeptOnesStayKept) {
  HeadlessScope scope({{kWidth, kHeight, 60}}, {kWidth, kHeight, 60});
  Program p;
  SetUpProgram(p);
  for (int i = 0; i < 4; ++i) p.Frame();
  p.clearColour = 0xFF000040u;
  p.Frame();
  p.clearColour = 0;
  for (int i = 0; i < 2; ++i) p.Frame();
  const auto& f = scope.state->frames;
  ASSERT_EQ(f.size(), 7u);
  EXPECT_NE(f[4].pixels, f[0].pixels);
  EXPECT_NE(f[4].frameId, 0u);
  EXPECT_NE(f[4].frameId, f[0].frameId);
  EXPECT_NE(f[4].frameId, f[1].frameId);
  EXPECT_EQ(f[5].frameId, f[1].frameId);
  EXPECT_EQ(f[6].frameId, f[0].frameId);
  EXPECT_EQ(f[6].pixels, f[0].pixels);
}

TEST(SceneMemo, TheBackBufferOfAKeptFrameReadsAsPresented) {
  HeadlessScope scope({{kWidth, kHeight, 60}}, {kWidth, kHeight, 60});
  Program p;
  SetUpProgram(p);
  for (int i = 0; i < 3; ++i) p.Frame();
  ASSERT_EQ(scope.state->frames[2].frameId, scope.state->frames[0].frameId);
  EXPECT_EQ(ReadBackBuffer(p.device.get()), scope.state->frames.back().pixels);
}

// The memo keeps the memory of its scenes across a Reset and hands it to the back buffer as it
// keeps the next scenes: frames drawn over such memory, and the back buffer read back, show what
// a device that draws every frame shows, nothing of the scenes before the Reset.
TEST(SceneMemo, MemoryReusedAfterAResetShowsNothingOfTheScenesItHeld) {
  struct Run {
    std::deque<d3d9::HeadlessFrame> frames;
    std::vector<std::uint32_t> backBuffer;
  };
  const auto run = [](bool memo) {
    d3d9::AllowSceneMemo(memo);
    HeadlessScope scope({{kWidth, kHeight, 60}}, {kWidth, kHeight, 60});
    Program p;
    SetUpProgram(p);
    p.clearColour = 0xFFFF00FFu;
    WriteQuad(p.quad.get(), 0, 0, 80, 60);
    for (int i = 0; i < 4; ++i) p.Frame();
    p.quad.Reset();
    D3DPRESENT_PARAMETERS params = FullscreenParams(kWidth, kHeight, 60);
    EXPECT_EQ(p.device->Reset(&params), S_OK);
    EXPECT_EQ(p.device->CreateVertexBuffer(4 * sizeof(TexVertex), D3DUSAGE_WRITEONLY, kTexFvf, D3DPOOL_DEFAULT,
                                           p.quad.put(), nullptr),
              S_OK);
    WriteQuad(p.quad.get(), 30, 20, 50, 40);
    p.clearColour = 0xFF102030u;
    for (int i = 0; i < 3; ++i) p.Frame();
    // Each frame now over the one before, in memory the memo handed over.
    p.clearTarget = false;
    WriteQuad(p.quad.get(), 10, 5, 20, 15);
    for (int i = 0; i < 2; ++i) p.Frame();
    return Run{scope.state->frames, ReadBackBuffer(p.device.get())};
  };
  const Run kept = run(true);
  const Run drawn = run(false);
  d3d9::AllowSceneMemo(true);
  ASSERT_EQ(kept.frames.size(), 9u);
  ASSERT_EQ(drawn.frames.size(), 9u);
  for (std::size_t i = 4; i < kept.frames.size(); ++i)
    EXPECT_EQ(kept.frames[i].pixels, drawn.frames[i].pixels) << "frame " << i;
  EXPECT_EQ(kept.backBuffer, drawn.backBuffer);
  EXPECT_NE(kept.frames[6].frameId, 0u) << "the scenes after the Reset were kept";
}

}  // namespace
}  // namespace d3d9_test
