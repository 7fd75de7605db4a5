// One frame of a full-screen textured-quad program: a full clear and one textured quad, on the
// software device and, side by side, pixman's scaled composite of the same source to the same
// rectangle with the matching filter. The run ends with our time over pixman's for each case.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d9/com.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/display/headless/headless_display.h"
#include "platform/d3d9/scene_memo.h"
#include "screen/settings.h"

namespace {

struct Case {
  UINT width, height;        // display
  UINT texWidth, texHeight;  // texture
  DWORD filter;              // D3DTEXF_NONE, D3DTEXF_LINEAR or D3DTEXF_ANISOTROPIC
};

// The picture where the viewer puts it: 1920x1080 gives 1792x960 at (64, 60).
struct Rect {
  UINT x0, y0, w, h;
};
Rect PictureRect(const Case& c) {
  ViewerSettings settings;
  settings.width = static_cast<std::uint16_t>(c.width);
  settings.height = static_cast<std::uint16_t>(c.height);
  const DisplayGeometry g = ComputeGeometry(settings);
  return {static_cast<UINT>(g.X0), static_cast<UINT>(g.Y0), static_cast<UINT>(g.W), static_cast<UINT>(g.H)};
}

std::vector<std::uint32_t> SourcePicture(UINT w, UINT h) {
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(w) * h);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x)
      texels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | ((x * 7 + y * 3) & 0xFF) << 16 | ((x ^ y) & 0xFF) << 8 | (y & 0xFF);
  return texels;
}

const char* FilterName(DWORD filter) {
  return filter == D3DTEXF_NONE ? "point" : filter == D3DTEXF_LINEAR ? "linear" : "anisotropic";
}

std::string CaseName(const Case& c) {
  char name[96];
  std::snprintf(name, sizeof name, "%ux%u/tex%ux%u/%s", c.width, c.height, c.texWidth, c.texHeight, FilterName(c.filter));
  return name;
}

struct ScreenVertex {
  float x, y, z, rhw, u, v;
};

void DeviceFrame(benchmark::State& state, Case c) {
  // Every frame is the same, which the scene memo would not draw again.
  d3d9::AllowSceneMemo(false);
  auto display = std::make_shared<d3d9::HeadlessState>();
  display->modes = {{c.width, c.height, 60}};
  display->currentMode = {c.width, c.height, 60};
  d3d9::SetDisplayFactory(d3d9::HeadlessDisplayFactory(display));
  Com<IDirect3D9> d3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = c.width;
  p.BackBufferHeight = c.height;
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = reinterpret_cast<HWND>(std::uintptr_t{1});
  p.EnableAutoDepthStencil = -1;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.FullScreen_RefreshRateInHz = 60;
  p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  Com<IDirect3DDevice9> device;
  if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, p.hDeviceWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                device.put()) != S_OK) {
    state.SkipWithError("no device");
    return;
  }
  Com<IDirect3DTexture9> texture;
  device->CreateTexture(c.texWidth, c.texHeight, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr);
  const std::vector<std::uint32_t> texels = SourcePicture(c.texWidth, c.texHeight);
  D3DLOCKED_RECT locked{};
  texture->LockRect(0, &locked, nullptr, 0);
  for (UINT y = 0; y < c.texHeight; ++y)
    std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(locked.Pitch) * y,
                texels.data() + static_cast<std::size_t>(y) * c.texWidth, c.texWidth * 4);
  texture->UnlockRect(0);

  const Rect r = PictureRect(c);
  const float x0 = static_cast<float>(r.x0), y0 = static_cast<float>(r.y0);
  const float x1 = static_cast<float>(r.x0 + r.w - 1), y1 = static_cast<float>(r.y0 + r.h - 1);
  const ScreenVertex quad[4] = {{x0, y0, 0, 1, 0, 0}, {x1, y0, 0, 1, 1, 0}, {x0, y1, 0, 1, 0, 1}, {x1, y1, 0, 1, 1, 1}};
  Com<IDirect3DVertexBuffer9> buffer;
  device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_TEX1, D3DPOOL_DEFAULT,
                             buffer.put(), nullptr);
  void* data = nullptr;
  buffer->Lock(0, sizeof quad, &data, 0);
  std::memcpy(data, quad, sizeof quad);
  buffer->Unlock();

  // The clear outside the picture is carried out when the frame is read; locking the back
  // buffer here, as presenting would, keeps that work inside the measured frame.
  Com<IDirect3DSurface9> backBuffer;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put());
  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetStreamSource(0, buffer.get(), 0, sizeof(ScreenVertex));
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, texture.get());
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    D3DLOCKED_RECT frame{};
    backBuffer->LockRect(&frame, nullptr, D3DLOCK_READONLY);
    benchmark::DoNotOptimize(frame.pBits);
    backBuffer->UnlockRect();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * r.w * r.h);
  backBuffer.Reset();
  device.Reset();
  d3d.Reset();
  d3d9::SetDisplayFactory(nullptr);
  d3d9::AllowSceneMemo(true);
}

void PixmanFrame(benchmark::State& state, Case c) {
  std::vector<std::uint32_t> texels = SourcePicture(c.texWidth, c.texHeight);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(c.width) * c.height);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(c.texWidth),
                                                 static_cast<int>(c.texHeight), texels.data(),
                                                 static_cast<int>(c.texWidth * 4));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(c.width),
                                                 static_cast<int>(c.height), target.data(),
                                                 static_cast<int>(c.width * 4));
  const Rect r = PictureRect(c);
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(c.texWidth) / r.w),
                              pixman_double_to_fixed(static_cast<double>(c.texHeight) / r.h));
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, c.filter == D3DTEXF_NONE ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  const pixman_color_t black{0, 0, 0, 0xFFFF};
  const pixman_rectangle16_t whole{0, 0, static_cast<std::uint16_t>(c.width), static_cast<std::uint16_t>(c.height)};
  for (auto _ : state) {
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &black, 1, &whole);
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, static_cast<std::int32_t>(r.x0),
                             static_cast<std::int32_t>(r.y0), static_cast<std::int32_t>(r.w),
                             static_cast<std::int32_t>(r.h));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * r.w * r.h);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// Prints the runs as usual, then our time over pixman's for each case.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions the median stands for the case; without, the single run.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      std::string name = run.run_name.function_name;
      const double time = run.GetAdjustedRealTime();
      auto& table = name.rfind("device/", 0) == 0 ? device_ : pixman_;
      if (median || !medians_.contains(name)) table[name.substr(7)] = time;
      if (median) medians_.insert(name);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %12s %12s %8s\n", "frame", "device", "pixman", "ratio");
    for (const auto& [name, time] : device_) {
      const auto other = pixman_.find(name);
      if (other == pixman_.end()) continue;
      std::printf("%-40s %10.3f ms %10.3f ms %8.2f\n", name.c_str(), time, other->second,
                  time / other->second);
    }
  }

 private:
  std::map<std::string, double> device_, pixman_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  for (auto [w, h] : {std::pair{800u, 600u}, std::pair{1920u, 1080u}, std::pair{3840u, 2160u}})
    for (auto [tw, th] : {std::pair{256u, 192u}, std::pair{1024u, 768u}})
      for (DWORD filter : {D3DTEXF_NONE, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC}) {
        const Case c{w, h, tw, th, filter};
        benchmark::RegisterBenchmark(("device/" + CaseName(c)).c_str(), DeviceFrame, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pixman/" + CaseName(c)).c_str(), PixmanFrame, c)->Unit(benchmark::kMillisecond);
      }
  // texturemode 16 on the smallest display: the texture is reduced, not enlarged.
  for (DWORD filter : {D3DTEXF_NONE, D3DTEXF_LINEAR}) {
    const Case c{800, 600, 4096, 3072, filter};
    benchmark::RegisterBenchmark(("device/" + CaseName(c)).c_str(), DeviceFrame, c)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pixman/" + CaseName(c)).c_str(), PixmanFrame, c)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
