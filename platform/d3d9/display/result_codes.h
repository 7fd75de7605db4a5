// The Direct3D 9 result codes. They live with the display contract, whose calls answer some of
// them, so that the display backends need nothing of the device layer above them.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

constexpr HRESULT MakeD3dError(std::uint32_t code) { return MakeHresult(0x88760000u | code); }
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3dError(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeD3dError(2082);
constexpr HRESULT D3DERR_NOTFOUND = MakeD3dError(2150);
constexpr HRESULT D3DERR_MOREDATA = MakeD3dError(2151);
constexpr HRESULT D3DERR_DEVICELOST = MakeD3dError(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3dError(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3dError(2154);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3dError(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3dError(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3dError(2156);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeD3dError(2087);
