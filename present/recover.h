// Taking the display again after it was lost, as Direct3D 9 programs do: wait until the device
// can be reset, let go of what lives in the default pool, reset the device with the parameters it
// was made with, and make the default-pool objects again. The managed textures keep their
// pictures through a reset, so nothing needs filling again.
#pragma once

#include "present/present.h"

// One step, for each pass of the frame loop while the display is lost. D3DERR_DEVICELOST while
// the device cannot be reset yet, with nothing done; S_OK once the device was reset with the
// parameters it was made with (ResetDevice), or when it was never lost; otherwise the failure of
// TestCooperativeLevel, Reset or InitGeometry. E_FAIL without a device.
HRESULT RecoverDevice(DeviceObjects& objects, const D3DPRESENT_PARAMETERS& parameters, const DisplayGeometry& geometry);

// Resets a device that is not lost to other presentation parameters (a window's new client size,
// or between a window and full-screen): the default pool let go of, Reset, the fill mode set
// again and the screen quad built for geometry. E_FAIL without a device; otherwise the failure
// of Reset or InitGeometry.
HRESULT ResetDevice(DeviceObjects& objects, D3DPRESENT_PARAMETERS parameters, const DisplayGeometry& geometry);
