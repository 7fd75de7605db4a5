#include "platform/d3d9/draw_setup.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace d3d9 {

namespace {

UINT TexCoordSize(DWORD fvf, UINT set) {
  switch ((fvf >> (16 + 2 * set)) & 3) {
    case D3DFVF_TEXTUREFORMAT3: return 12;
    case D3DFVF_TEXTUREFORMAT4: return 16;
    case D3DFVF_TEXTUREFORMAT1: return 4;
    default: return 8;  // D3DFVF_TEXTUREFORMAT2
  }
}

std::uint32_t ByteMask(DWORD channels) {
  return ((channels & D3DCOLORWRITEENABLE_RED) ? 0x00FF0000u : 0) |
         ((channels & D3DCOLORWRITEENABLE_GREEN) ? 0x0000FF00u : 0) |
         ((channels & D3DCOLORWRITEENABLE_BLUE) ? 0x000000FFu : 0) |
         ((channels & D3DCOLORWRITEENABLE_ALPHA) ? 0xFF000000u : 0);
}

}  // namespace

FvfLayout LayoutOf(DWORD fvf) {
  FvfLayout layout;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; break;
    case D3DFVF_XYZB1: offset = 16; break;
    case D3DFVF_XYZB2: offset = 20; break;
    case D3DFVF_XYZB3: offset = 24; break;
    case D3DFVF_XYZB4: offset = 28; break;
    case D3DFVF_XYZB5: offset = 32; break;
    case D3DFVF_XYZW: offset = 16; break;
    default: return layout;
  }
  if (fvf & D3DFVF_NORMAL) offset += 12;
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuse = static_cast<int>(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) offset += 4;
  const UINT sets = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (UINT i = 0; i < sets; ++i) {
    layout.texcoord[i] = static_cast<int>(offset);
    layout.texcoordSize[i] = TexCoordSize(fvf, i);
    offset += layout.texcoordSize[i];
  }
  layout.size = offset;
  return layout;
}

std::vector<RasterVertex> FetchVertices(const std::uint8_t* base, UINT stride, std::size_t count,
                                        const FvfLayout& layout, DWORD texcoordSet) {
  const int texcoordOffset = texcoordSet < 8 ? layout.texcoord[texcoordSet] : -1;
  const bool hasV = texcoordOffset >= 0 && layout.texcoordSize[texcoordSet] >= 8;
  std::vector<RasterVertex> v(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = base + i * stride;
    float position[3];
    std::memcpy(position, p, sizeof position);
    v[i].x = position[0];
    v[i].y = position[1];
    v[i].z = position[2];
    v[i].u = v[i].v = 0.0f;
    if (texcoordOffset >= 0) std::memcpy(&v[i].u, p + texcoordOffset, 4);
    if (hasV) std::memcpy(&v[i].v, p + texcoordOffset + 4, 4);
    v[i].diffuse = 0xFFFFFFFFu;
    if (layout.diffuse >= 0) std::memcpy(&v[i].diffuse, p + layout.diffuse, 4);
  }
  return v;
}

DrawSetup SetupFor(const DeviceState& state, bool hasDepth, bool hasDiffuse) {
  const auto& r = state.render;
  DrawSetup setup;
  setup.cullMode = r[D3DRS_CULLMODE];
  setup.depthTest = hasDepth && r[D3DRS_ZENABLE] != D3DZB_FALSE;
  setup.depthFunc = r[D3DRS_ZFUNC];
  setup.depthWrite = r[D3DRS_ZWRITEENABLE] != FALSE;
  setup.hasDiffuse = hasDiffuse;
  setup.flatShading = r[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  const auto& t = state.stage[0];
  setup.stage = {t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], t[D3DTSS_ALPHAOP],
                 t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], r[D3DRS_TEXTUREFACTOR]};
  BlendSetup& blend = setup.blend;
  blend.alphaTest = r[D3DRS_ALPHATESTENABLE] != FALSE;
  blend.alphaFunc = r[D3DRS_ALPHAFUNC];
  blend.alphaRef = r[D3DRS_ALPHAREF] & 0xFF;
  blend.enabled = r[D3DRS_ALPHABLENDENABLE] != FALSE;
  blend.srcBlend = r[D3DRS_SRCBLEND];
  blend.destBlend = r[D3DRS_DESTBLEND];
  blend.op = r[D3DRS_BLENDOP];
  blend.factor = r[D3DRS_BLENDFACTOR];
  blend.writeMask = ByteMask(r[D3DRS_COLORWRITEENABLE]);
  blend.perPixel = blend.alphaTest || blend.enabled || blend.writeMask != 0xFFFFFFFFu;
  return setup;
}

SamplerSetup SamplerFor(const DeviceState& state, const std::vector<TexelLevel>& levels, D3DFORMAT format) {
  const auto& s = state.sampler[0];
  SamplerSetup sampler;
  sampler.levels = levels.data();
  sampler.levelCount = static_cast<UINT>(levels.size());
  sampler.magFilter = s[D3DSAMP_MAGFILTER];
  sampler.minFilter = s[D3DSAMP_MINFILTER];
  sampler.mipFilter = s[D3DSAMP_MIPFILTER];
  sampler.addressU = s[D3DSAMP_ADDRESSU];
  sampler.addressV = s[D3DSAMP_ADDRESSV];
  sampler.borderColor = s[D3DSAMP_BORDERCOLOR];
  sampler.maxMipLevel = s[D3DSAMP_MAXMIPLEVEL];
  sampler.mipLodBias = std::bit_cast<float>(s[D3DSAMP_MIPMAPLODBIAS]);
  sampler.opaque = format == D3DFMT_X8R8G8B8;
  return sampler;
}

std::uint64_t VertexCount(D3DPRIMITIVETYPE type, UINT count) {
  return type == D3DPT_TRIANGLELIST ? std::uint64_t{count} * 3 : std::uint64_t{count} + 2;
}

std::vector<Triangle> AssembleTriangles(D3DPRIMITIVETYPE type, const RasterVertex* v, UINT count) {
  std::vector<Triangle> triangles(count);
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    switch (type) {
      case D3DPT_TRIANGLELIST:
        triangles[i] = {&v[3 * i], &v[3 * i + 1], &v[3 * i + 2], false};
        break;
      case D3DPT_TRIANGLESTRIP:
        triangles[i] = {&v[i], &v[i + 1], &v[i + 2], (i & 1) != 0};
        break;
      default:  // a fan's triangle takes the colour of its first vertex after the centre
        triangles[i] = {&v[i + 1], &v[i + 2], &v[0], false};
        break;
    }
  }
  return triangles;
}

}  // namespace d3d9
