// The device's drawing: scenes, clears and primitives recorded, and the recorded commands run
// onto the back and depth buffers.
#include "platform/d3d9/d3d9_device.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/d3d9/draw_setup.h"
#include "platform/d3d9/raster/rasterizer.h"
#include "platform/d3d9/raster/span_ops.h"

namespace d3d9 {

namespace {

// Back buffers from this size up are drawn by several threads (raster_workers.h); smaller ones
// take less time than waking them.
constexpr std::uint64_t kSharedDrawPixels = 1024 * 768;

std::uint32_t Depth24(float z) { return static_cast<std::uint32_t>(std::lround(static_cast<double>(z) * kMaxDepth24)); }

}  // namespace

HRESULT Device::BeginScene() {
  if (Lost()) return D3DERR_DEVICELOST;
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return S_OK;
}

HRESULT Device::EndScene() {
  if (Lost()) return D3DERR_DEVICELOST;
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return S_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
  if (Flags == 0 || (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) return D3DERR_INVALIDCALL;
  if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth_) return D3DERR_INVALIDCALL;
  if ((Flags & D3DCLEAR_ZBUFFER) && !(Z >= 0.0f && Z <= 1.0f)) return D3DERR_INVALIDCALL;
  if (Lost()) return D3DERR_DEVICELOST;
  if (Flags & D3DCLEAR_STENCIL) stencil_ = Stencil & 0xFF;
  // Direct3D 9 clears everything where there is no list, whatever the count, and nothing for a
  // list of no rectangles.
  if (pRects != nullptr && Count == 0) return S_OK;
  ClearCommand clear;
  clear.flags = Flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  clear.colour = Color;
  clear.depth = Depth24(Z);
  if (clear.flags == 0) return S_OK;
  try {
    if (pRects != nullptr) clear.rects.assign(pRects, pRects + Count);
    recorder_.Record(std::move(clear));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void Device::Run(const ClearCommand& clear) {
  const PixelView target = backBuffer_->View();
  if (clear.rects.empty()) {
    if (clear.flags & D3DCLEAR_TARGET) backBuffer_->Pending().Clear(clear.colour);
    if (clear.flags & D3DCLEAR_ZBUFFER) depth_.Clear(clear.depth);
    return;
  }
  for (const D3DRECT& r : clear.rects) {
    const UINT x0 = static_cast<UINT>(std::clamp<LONG>(r.x1, 0, static_cast<LONG>(target.width)));
    const UINT x1 = static_cast<UINT>(std::clamp<LONG>(r.x2, 0, static_cast<LONG>(target.width)));
    const UINT y0 = static_cast<UINT>(std::clamp<LONG>(r.y1, 0, static_cast<LONG>(target.height)));
    const UINT y1 = static_cast<UINT>(std::clamp<LONG>(r.y2, 0, static_cast<LONG>(target.height)));
    if (x0 >= x1 || y0 >= y1) continue;
    for (UINT y = y0; y < y1; ++y) {
      if (clear.flags & D3DCLEAR_TARGET) {
        backBuffer_->Pending().BeforeWrite(target, y, x0, x1);
        FillPixels(target.Row(y) + x0, x1 - x0, clear.colour);
      }
      if (clear.flags & D3DCLEAR_ZBUFFER) depth_.ClearSpan(y, x0, x1, clear.depth);
    }
  }
}

void Device::Run(const DrawCommand& draw) {
  DrawSetup setup = draw.setup;
  SamplerSetup sampler = draw.sampler;
  if (draw.textured) {
    sampler.levels = draw.texture->Levels().data();
    setup.sampler = &sampler;
  }
  const PixelView view = backBuffer_->View();
  if (!workers_ && std::uint64_t{view.width} * view.height >= kSharedDrawPixels)
    workers_.reset(new (std::nothrow) RasterWorkers());
  const RasterTarget target{view, hasDepth_ ? &depth_ : nullptr, &backBuffer_->Pending(), workers_.get()};
  const std::vector<Triangle> triangles = AssembleTriangles(draw.type, draw.vertices.data(), draw.count);
  DrawTriangles(target, setup, triangles.data(), triangles.size());
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
  try {
    return DrawPrimitiveUnchecked(PrimitiveType, StartVertex, PrimitiveCount);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Device::DrawPrimitiveUnchecked(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
    return D3DERR_INVALIDCALL;
  if (count == 0) return S_OK;
  const DWORD fvf = state_.fvf;
  if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW) return D3DERR_INVALIDCALL;
  const FvfLayout layout = LayoutOf(fvf);
  const Stream& stream = streams_[0];
  if (!stream.buffer || stream.stride < layout.size) return D3DERR_INVALIDCALL;
  const std::uint64_t vertices = VertexCount(type, count);
  const std::uint64_t end = stream.offset + (std::uint64_t{start} + vertices - 1) * stream.stride + layout.size;
  if (end > stream.buffer->Length()) return D3DERR_INVALIDCALL;
  if (Lost()) return S_OK;

  DrawCommand draw;
  draw.type = type;
  draw.count = count;
  draw.vertices =
      FetchVertices(stream.buffer->Data() + stream.offset + std::size_t{start} * stream.stride, stream.stride,
                    static_cast<std::size_t>(vertices), layout, state_.stage[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
  draw.setup = SetupFor(state_, hasDepth_, layout.diffuse >= 0);
  if (Texture* texture = textures_[0].get()) {
    draw.textured = true;
    draw.sampler = SamplerFor(state_, {}, texture->Format());
    draw.sampler.levelCount = static_cast<UINT>(texture->Levels().size());
    draw.texture = PrivateRef<Texture>(texture);
    draw.textureContent = texture->ContentId();
  }
  recorder_.Record(std::move(draw));
  return S_OK;
}

}  // namespace d3d9
