#include "platform/d3d9/d3d9_state.h"

#include <bit>
#include <cstring>

namespace d3d9 {

namespace {

DWORD FloatBits(float value) { return std::bit_cast<DWORD>(value); }

}  // namespace

int SamplerSlot(DWORD sampler) {
  if (sampler < kPixelSamplerCount) return static_cast<int>(sampler);
  if (sampler >= 256 && sampler <= 260) return static_cast<int>(kPixelSamplerCount + (sampler - 256));
  return -1;
}

DeviceState DeviceState::Defaults(bool autoDepthStencil) {
  DeviceState s;
  auto& r = s.render;
  r[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  r[D3DRS_FILLMODE] = D3DFILL_SOLID;
  r[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  r[D3DRS_ZWRITEENABLE] = TRUE;
  r[D3DRS_ALPHATESTENABLE] = FALSE;
  r[D3DRS_LASTPIXEL] = TRUE;
  r[D3DRS_SRCBLEND] = 2;   // D3DBLEND_ONE
  r[D3DRS_DESTBLEND] = 1;  // D3DBLEND_ZERO
  r[D3DRS_CULLMODE] = D3DCULL_CCW;
  r[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  r[D3DRS_ALPHAREF] = 0;
  r[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  r[D3DRS_DITHERENABLE] = FALSE;
  r[D3DRS_ALPHABLENDENABLE] = FALSE;
  r[D3DRS_FOGENABLE] = FALSE;
  r[D3DRS_SPECULARENABLE] = FALSE;
  r[D3DRS_STENCILENABLE] = FALSE;
  r[53] = 1;            // D3DRS_STENCILFAIL: D3DSTENCILOP_KEEP
  r[54] = 1;            // D3DRS_STENCILZFAIL
  r[55] = 1;            // D3DRS_STENCILPASS
  r[56] = D3DCMP_ALWAYS;  // D3DRS_STENCILFUNC
  r[58] = 0xFFFFFFFFu;  // D3DRS_STENCILMASK
  r[59] = 0xFFFFFFFFu;  // D3DRS_STENCILWRITEMASK
  r[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  r[35] = 0;  // D3DRS_FOGTABLEMODE
  r[36] = 0;                  // D3DRS_FOGSTART
  r[37] = FloatBits(1.0f);    // D3DRS_FOGEND
  r[38] = FloatBits(1.0f);    // D3DRS_FOGDENSITY
  r[136] = TRUE;              // D3DRS_CLIPPING
  r[D3DRS_LIGHTING] = TRUE;
  r[D3DRS_AMBIENT] = 0;
  r[D3DRS_COLORVERTEX] = TRUE;
  r[D3DRS_LOCALVIEWER] = TRUE;
  r[D3DRS_NORMALIZENORMALS] = FALSE;
  r[145] = 1;                  // D3DRS_DIFFUSEMATERIALSOURCE: D3DMCS_COLOR1
  r[146] = 2;                  // D3DRS_SPECULARMATERIALSOURCE: D3DMCS_COLOR2
  r[154] = FloatBits(1.0f);    // D3DRS_POINTSIZE
  r[155] = FloatBits(1.0f);    // D3DRS_POINTSIZE_MIN
  r[158] = FloatBits(1.0f);    // D3DRS_POINTSCALE_A
  r[161] = TRUE;               // D3DRS_MULTISAMPLEANTIALIAS
  r[162] = 0xFFFFFFFFu;        // D3DRS_MULTISAMPLEMASK
  r[166] = FloatBits(64.0f);   // D3DRS_POINTSIZE_MAX
  r[168] = 0x0000000Fu;        // D3DRS_COLORWRITEENABLE
  r[171] = 1;                  // D3DRS_BLENDOP: D3DBLENDOP_ADD
  r[D3DRS_SCISSORTESTENABLE] = FALSE;
  r[186] = 1;                  // D3DRS_STENCILFAIL for the counter-clockwise side, and so on
  r[187] = 1;
  r[188] = 1;
  r[189] = D3DCMP_ALWAYS;
  r[190] = 0x0000000Fu;  // D3DRS_COLORWRITEENABLE1..3
  r[191] = 0x0000000Fu;
  r[192] = 0x0000000Fu;
  r[193] = 0xFFFFFFFFu;  // D3DRS_BLENDFACTOR
  r[203] = 2;            // D3DRS_SRCBLENDALPHA: D3DBLEND_ONE
  r[204] = 1;            // D3DRS_DESTBLENDALPHA: D3DBLEND_ZERO
  r[205] = 1;            // D3DRS_BLENDOPALPHA: D3DBLENDOP_ADD

  for (DWORD i = 0; i < kTextureStageCount; ++i) {
    auto& t = s.stage[i];
    t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = i;
    t[26] = D3DTA_CURRENT;  // D3DTSS_COLORARG0
    t[27] = D3DTA_CURRENT;  // D3DTSS_ALPHAARG0
    t[28] = D3DTA_CURRENT;  // D3DTSS_RESULTARG
  }

  for (auto& sampler : s.sampler) {
    sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_BORDERCOLOR] = 0;
    sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sampler[D3DSAMP_MIPMAPLODBIAS] = 0;
    sampler[D3DSAMP_MAXMIPLEVEL] = 0;
    sampler[D3DSAMP_MAXANISOTROPY] = 1;
  }
  return s;
}

}  // namespace d3d9
