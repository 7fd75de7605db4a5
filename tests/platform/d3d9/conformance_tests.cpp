// Checks ported from the public Direct3D 9 conformance tests of the open-source implementations
// (device.c, visual.c, buffer.c), for the calls of this subset: what each call answers, what
// it leaves in the out-parameters, the reference counts, and the pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

constexpr std::uint32_t kSentinel = 0xDEADBEEFu;

ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

class ConformanceTest : public DeviceTest {
 protected:
  std::uint32_t At(UINT x, UINT y) { return Pixels()[static_cast<std::size_t>(y) * width_ + x]; }

  // The whole target as one untextured XYZRHW | DIFFUSE strip of one colour; the buffer stays
  // bound on stream 0.
  void DrawColourQuad(D3DCOLOR colour) {
    struct ColourVertex {
      float x, y, z, rhw;
      D3DCOLOR diffuse;
    };
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const ColourVertex quad[4] = {{0, 0, 0, 1, colour}, {w, 0, 0, 1, colour}, {0, h, 0, 1, colour}, {w, h, 0, 1, colour}};
    colourQuad_.Reset();
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED,
                                         colourQuad_.put(), nullptr),
              S_OK);
    void* data = nullptr;
    ASSERT_EQ(colourQuad_->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(colourQuad_->Unlock(), S_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, colourQuad_.get(), 0, sizeof(ColourVertex)), S_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
  }

  Com<IDirect3DVertexBuffer9> colourQuad_;
};

// visual.c, clear_test: a list of no rectangles clears nothing, a count without a list the
// whole target, and the colour write mask does not apply to clears.
TEST_F(ConformanceTest, ClearTakesTheListAsGivenAndIgnoresTheWriteMask) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 0.0f, 0), S_OK);
  const D3DRECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
  ASSERT_EQ(device->Clear(0, &whole, D3DCLEAR_TARGET, 0xFFFF0000u, 0.0f, 0), S_OK);
  EXPECT_EQ(At(width_ / 2, height_ / 2), 0xFFFFFFFFu) << "count 0 with a list";
  ASSERT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 0.0f, 0), S_OK);
  EXPECT_EQ(At(width_ / 2, height_ / 2), 0xFF00FF00u) << "count 1 without a list";
  EXPECT_EQ(At(0, 0), 0xFF00FF00u);
  ASSERT_EQ(device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED), S_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 0.0f, 0), S_OK);
  EXPECT_EQ(At(3, 3), 0xFF123456u) << "write mask";
}

// A stage that reads a texture where none is bound hands the diffuse colour on under the
// default MODULATE, as untextured drawing with the default stage states relies on.
TEST_F(ConformanceTest, StageWithoutATextureModulatesTheDiffuseColourByWhite) {
  ASSERT_EQ(device->SetTexture(0, nullptr), S_OK);
  DrawColourQuad(0xFF336699u);
  EXPECT_EQ(At(width_ / 2, height_ / 2), 0xFF336699u);
  // D3DTA_SPECULAR of a vertex without a specular colour is opaque white.
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), S_OK);
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_SPECULAR), S_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
  EXPECT_EQ(At(width_ / 2, height_ / 2), 0xFFFFFFFFu);
}

// visual.c (untextured pre-transformed quads into an A8R8G8B8 target, read back whole): with
// the default stage states and no texture, the vertex's diffuse alpha reaches the target as it
// is; only a stage that names the texture factor or a constant changes it.
TEST_F(ConformanceTest, UntexturedDiffuseKeepsItsAlpha) {
  const struct {
    const char* name;
    D3DCOLOR diffuse;
    DWORD alphaOp, alphaArg1;
    std::uint32_t expected;
  } cases[] = {
      {"alpha 0x00", 0x00336699u, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0x00336699u},
      {"alpha 0x80", 0x80336699u, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0x80336699u},
      {"alpha 0xFF", 0xFF336699u, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0xFF336699u},
      {"modulated by the missing texture", 0x40336699u, D3DTOP_MODULATE, D3DTA_TEXTURE, 0x40336699u},
      {"diffuse named", 0x40336699u, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0x40336699u},
      {"texture factor named", 0x40336699u, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0xFF336699u},
  };
  ASSERT_EQ(device->SetTexture(0, nullptr), S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp), S_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), S_OK);
    DrawColourQuad(c.diffuse);
    EXPECT_EQ(At(width_ / 2, height_ / 2), c.expected);
    EXPECT_EQ(At(0, 0), c.expected);
  }
}

// device.c, test_refcount: a release past zero of an object the device still holds changes
// nothing, not even the count the device keeps through it.
TEST_F(ConformanceTest, ReleasePastZeroOfABoundTextureChangesNothing) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
  const ULONG deviceCount = RefCount(device.get());
  ASSERT_EQ(device->SetTexture(0, texture), S_OK);
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(RefCount(device.get()), deviceCount - 1);
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(RefCount(device.get()), deviceCount - 1);
  // Still bound and alive: the device hands it out again, with a public reference.
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(device->GetTexture(0, &bound), S_OK);
  ASSERT_EQ(bound, texture);
  EXPECT_EQ(RefCount(device.get()), deviceCount);
  EXPECT_EQ(bound->Release(), 0u);
  ASSERT_EQ(device->SetTexture(0, nullptr), S_OK);
}

// device.c, test_set_stream_source: a null buffer may be set, with any offset and stride, and
// lets go of the buffer that was there; drawing from it is refused.
TEST_F(ConformanceTest, NullStreamSourceUnbindsAndRefusesDrawing) {
  Com<IDirect3DVertexBuffer9> buffer;
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, kTexFvf, D3DPOOL_MANAGED, buffer.put(), nullptr), S_OK);
  ASSERT_EQ(device->SetStreamSource(0, buffer.get(), 0, 24), S_OK);
  for (UINT stride : {0u, 24u, 32u}) EXPECT_EQ(device->SetStreamSource(0, nullptr, 0, stride), S_OK);
  IDirect3DVertexBuffer9* got = reinterpret_cast<IDirect3DVertexBuffer9*>(std::uintptr_t{kSentinel});
  UINT offset = kSentinel, stride = kSentinel;
  ASSERT_EQ(device->GetStreamSource(0, &got, &offset, &stride), S_OK);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(stride, 32u);
  ASSERT_EQ(device->SetFVF(kTexFvf), S_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(RefCount(buffer.get()), 1u);
}

// device.c, test_refcount and test_set_stream_source: SetStreamSource(n, NULL, 0, 0), the way a
// program lets go of a bound buffer, leaves the offset and stride GetStreamSource reports as
// they were; with no buffer bound before, the null stream takes what it is given.
TEST_F(ConformanceTest, UnbindingAStreamKeepsItsOffsetAndStride) {
  Com<IDirect3DVertexBuffer9> buffer;
  ASSERT_EQ(device->CreateVertexBuffer(512, 0, 0, D3DPOOL_DEFAULT, buffer.put(), nullptr), S_OK);
  const ULONG bufferCount = RefCount(buffer.get());
  const struct {
    const char* name;
    bool bindFirst;
    UINT offset, stride;  // of the null stream
    UINT reportedOffset, reportedStride;
  } cases[] = {
      {"unbound with zeros", true, 0, 0, 4, 12},
      {"unbound with an offset", false, 4, 0, 4, 0},
      {"nothing bound, zeros", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), S_OK);
    if (c.bindFirst) {
      ASSERT_EQ(device->SetStreamSource(0, buffer.get(), 4, 12), S_OK);
    }
    ASSERT_EQ(device->SetStreamSource(0, nullptr, c.offset, c.stride), S_OK);
    EXPECT_EQ(RefCount(buffer.get()), bufferCount);
    IDirect3DVertexBuffer9* got = reinterpret_cast<IDirect3DVertexBuffer9*>(std::uintptr_t{kSentinel});
    UINT offset = kSentinel, stride = kSentinel;
    ASSERT_EQ(device->GetStreamSource(0, &got, &offset, &stride), S_OK);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(offset, c.reportedOffset);
    EXPECT_EQ(stride, c.reportedStride);
  }
}

// device.c, test_lockrect_invalid: a second lock of a level fails and leaves the caller's
// D3DLOCKED_RECT as it was, an unlock of a level that is not locked succeeds, and other levels
// lock independently; in every pool a program can lock.
struct LockPoolCase {
  const char* name;
  D3DPOOL pool;
};

const LockPoolCase kLockPools[] = {
    {"managed", D3DPOOL_MANAGED},
    {"system memory", D3DPOOL_SYSTEMMEM},
    {"scratch", D3DPOOL_SCRATCH},
};

class TextureLockTest : public DeviceTest, public ::testing::WithParamInterface<LockPoolCase> {};

TEST_P(TextureLockTest, LockOfALockedLevelAndUnlockOfAnUnlockedOne) {
  Com<IDirect3DTexture9> texture;
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, GetParam().pool, texture.put(), nullptr), S_OK);
  const ULONG textureCount = RefCount(texture.get());
  EXPECT_EQ(texture->UnlockRect(0), S_OK) << "never locked";
  D3DLOCKED_RECT first{};
  ASSERT_EQ(texture->LockRect(0, &first, nullptr, 0), S_OK);
  ASSERT_NE(first.pBits, nullptr);
  D3DLOCKED_RECT second{static_cast<std::int32_t>(kSentinel), reinterpret_cast<void*>(std::uintptr_t{kSentinel})};
  EXPECT_EQ(texture->LockRect(0, &second, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(second.Pitch, static_cast<std::int32_t>(kSentinel));
  EXPECT_EQ(second.pBits, reinterpret_cast<void*>(std::uintptr_t{kSentinel}));
  const RECT part{0, 0, 4, 4};
  EXPECT_EQ(texture->LockRect(0, &second, &part, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(second.Pitch, static_cast<std::int32_t>(kSentinel));
  D3DLOCKED_RECT other{};
  EXPECT_EQ(texture->LockRect(1, &other, nullptr, 0), S_OK);
  EXPECT_EQ(texture->UnlockRect(1), S_OK);
  EXPECT_EQ(texture->UnlockRect(1), S_OK);
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
  // Unlocked for good: the level locks again.
  ASSERT_EQ(texture->LockRect(0, &first, nullptr, 0), S_OK);
  EXPECT_EQ(texture->UnlockRect(0), S_OK);
  EXPECT_EQ(texture->UnlockRect(4), D3DERR_INVALIDCALL) << "a level past the chain";
  EXPECT_EQ(RefCount(texture.get()), textureCount);
}

INSTANTIATE_TEST_SUITE_P(Pools, TextureLockTest, ::testing::ValuesIn(kLockPools), CaseName<LockPoolCase>);

// surface.c, test_lockrect_invalid: the back buffer, a surface, refuses a second lock and an
// unlock while it is not locked.
TEST_F(ConformanceTest, BackBufferLocksOnceAndUnlocksOnlyWhenLocked) {
  Com<IDirect3DSurface9> back;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put()), S_OK);
  EXPECT_EQ(back->UnlockRect(), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT first{}, second{};
  ASSERT_EQ(back->LockRect(&first, nullptr, 0), S_OK);
  EXPECT_EQ(back->LockRect(&second, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(back->UnlockRect(), S_OK);
}

// device.c (GetBackBuffer does not look at the type): every type names the one back buffer
// of the chain, with a reference for the caller.
TEST_F(ConformanceTest, GetBackBufferIgnoresTheType) {
  Com<IDirect3DSurface9> mono;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, mono.put()), S_OK);
  const ULONG count = RefCount(mono.get());
  for (D3DBACKBUFFER_TYPE type :
       {D3DBACKBUFFER_TYPE_LEFT, D3DBACKBUFFER_TYPE_RIGHT, static_cast<D3DBACKBUFFER_TYPE>(kSentinel)}) {
    SCOPED_TRACE(static_cast<DWORD>(type));
    IDirect3DSurface9* got = reinterpret_cast<IDirect3DSurface9*>(std::uintptr_t{kSentinel});
    ASSERT_EQ(device->GetBackBuffer(0, 0, type, &got), S_OK);
    EXPECT_EQ(got, mono.get());
    EXPECT_EQ(RefCount(mono.get()), count + 1);
    got->Release();
  }
  IDirect3DSurface9* none = reinterpret_cast<IDirect3DSurface9*>(std::uintptr_t{kSentinel});
  EXPECT_EQ(device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_LEFT, &none), D3DERR_INVALIDCALL);
  EXPECT_EQ(none, nullptr);
}

// device.c, test_reset (a windowed device of 0 x 0): a windowed back buffer of no size takes the window's
// client area, not the desktop's mode, at creation and at a Reset, and says so in the
// parameters; a size given keeps its own.
TEST(WindowedBackBufferSize, ZeroTakesTheClientArea) {
  HeadlessScope scope({{800, 600, 60}}, {800, 600, 60});
  scope.state->clientWidth = 200;
  scope.state->clientHeight = 150;
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  const struct {
    const char* name;
    UINT width, height;
    UINT expectedWidth, expectedHeight;
  } cases[] = {
      {"no size", 0, 0, 200, 150},
      {"no width", 0, 100, 200, 100},
      {"no height", 120, 0, 120, 150},
      {"a size of its own", 320, 240, 320, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DPRESENT_PARAMETERS p = FullscreenParams(c.width, c.height, 0);
    p.Windowed = TRUE;
    Com<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.put()),
              S_OK);
    EXPECT_EQ(p.BackBufferWidth, c.expectedWidth);
    EXPECT_EQ(p.BackBufferHeight, c.expectedHeight);
    UINT width = 0, height = 0;
    ReadBackBuffer(device.get(), &width, &height);
    EXPECT_EQ(width, c.expectedWidth);
    EXPECT_EQ(height, c.expectedHeight);

    scope.state->clientWidth = 180;
    D3DPRESENT_PARAMETERS again = FullscreenParams(c.width, c.height, 0);
    again.Windowed = TRUE;
    ASSERT_EQ(device->Reset(&again), S_OK);
    const UINT resetWidth = c.width == 0 ? 180 : c.width;
    EXPECT_EQ(again.BackBufferWidth, resetWidth);
    ReadBackBuffer(device.get(), &width, &height);
    EXPECT_EQ(width, resetWidth);
    EXPECT_EQ(height, c.expectedHeight);
    scope.state->clientWidth = 200;
    device.Reset();
    EXPECT_EQ(RefCount(d3d.get()), 1u) << "no reference left by the device";
  }
}

// device.c, test_usage and test_autogen: usages that belong to buffers are refused for
// textures, and an automatically made chain has one level the program sees.
struct UsageCase {
  const char* name;
  UINT levels;
  DWORD usage;
  D3DPOOL pool;
  HRESULT expected;
  DWORD levelCount;  // when made
};

const UsageCase kUsages[] = {
    {"none", 0, 0, D3DPOOL_MANAGED, S_OK, 4},
    {"dynamic", 1, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, S_OK, 1},
    {"dynamic in system memory", 1, D3DUSAGE_DYNAMIC, D3DPOOL_SYSTEMMEM, S_OK, 1},
    {"software processing", 1, D3DUSAGE_SOFTWAREPROCESSING, D3DPOOL_MANAGED, S_OK, 1},
    {"write only", 1, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
    {"do not clip", 1, D3DUSAGE_DONOTCLIP, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
    {"points", 1, D3DUSAGE_POINTS, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
    {"rt patches", 1, D3DUSAGE_RTPATCHES, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
    {"n patches", 1, D3DUSAGE_NPATCHES, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
    {"unknown bit", 1, 0x00100000u, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
    {"autogen full chain", 0, D3DUSAGE_AUTOGENMIPMAP, D3DPOOL_MANAGED, S_OK, 1},
    {"autogen one level", 1, D3DUSAGE_AUTOGENMIPMAP, D3DPOOL_MANAGED, S_OK, 1},
    {"autogen two levels", 2, D3DUSAGE_AUTOGENMIPMAP, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
    {"autogen in system memory", 0, D3DUSAGE_AUTOGENMIPMAP, D3DPOOL_SYSTEMMEM, D3DERR_INVALIDCALL, 0},
};

class TextureUsageTest : public DeviceTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(TextureUsageTest, AnswersAsDirect3D9) {
  const UsageCase& c = GetParam();
  IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(std::uintptr_t{kSentinel});
  ASSERT_EQ(device->CreateTexture(8, 8, c.levels, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr), c.expected);
  if (FAILED(c.expected)) {
    EXPECT_EQ(texture, nullptr);
    return;
  }
  EXPECT_EQ(texture->GetLevelCount(), c.levelCount);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
  EXPECT_EQ(desc.Usage, c.usage);
  EXPECT_EQ(desc.Pool, c.pool);
  EXPECT_EQ(texture->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Usages, TextureUsageTest, ::testing::ValuesIn(kUsages), CaseName<UsageCase>);

// device.c, test_surface_desc / test_reset: the back buffer describes itself with the format it
// was made with.
TEST(BackBufferDesc, ReportsTheFormatItWasMadeWith) {
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    HeadlessScope scope({{64, 48, 60}}, {64, 48, 60});
    Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
    D3DPRESENT_PARAMETERS p = FullscreenParams(64, 48, 60);
    p.BackBufferFormat = format;
    Com<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device.put()),
              S_OK);
    Com<IDirect3DSurface9> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put()), S_OK);
    D3DSURFACE_DESC desc;
    std::memset(&desc, 0xCC, sizeof desc);
    ASSERT_EQ(back->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Format, format);
    EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 48u);
  }
}

// device.c, test_render_state_defaults (a part): the states of separate alpha blending and of
// the wrap modes start where Direct3D 9 starts them.
TEST_F(ConformanceTest, RenderStatesStartAtTheirDefaults) {
  const std::pair<D3DRENDERSTATETYPE, DWORD> defaults[] = {
      {D3DRS_SEPARATEALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
      {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},   {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
      {D3DRS_WRAP0, 0},                        {D3DRS_WRAP8, 0},
      {D3DRS_WRAP15, 0},                       {D3DRS_COLORWRITEENABLE, 0xF},
  };
  for (const auto& [state, value] : defaults) {
    DWORD got = kSentinel;
    ASSERT_EQ(device->GetRenderState(state, &got), S_OK);
    EXPECT_EQ(got, value) << "state " << state;
  }
}

}  // namespace
}  // namespace d3d9_test
