// The slice of the Windows base API that the other stand-ins share.
//
// Implemented:
//   - base types: BYTE WORD DWORD UINT ULONG LONG BOOL HRESULT HANDLE HWND RECT
//   - result codes: S_OK S_FALSE E_FAIL E_OUTOFMEMORY E_INVALIDARG E_NOTIMPL E_NOINTERFACE
//     E_POINTER, with SUCCEEDED / FAILED
//   - GetTickCount: milliseconds since an arbitrary start, wrapping at 2^32
//
// A window handle is opaque here: the forms stand-in's window system hands one out and the
// Direct3D stand-in's display backend for the same window system takes it back (who owns the
// window behind it is written in platform/vcl/sdl2/sdl2_window_system.h). Nothing else may look
// inside an HWND.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using HANDLE = void*;

struct HWND__;
using HWND = HWND__*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

constexpr HRESULT MakeHresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Monotonic milliseconds, wrapping like the 32-bit tick count it replaces.
DWORD GetTickCount();
