// Taking the display again after it was lost, as Direct3D 9 programs do: wait until the device
// can be reset, let go of what lives in the default pool, reset the device with the parameters it
// was made with, and make the default-pool objects again. The managed textures keep their
// pictures through a reset, so nothing needs filling again.
#pragma once

#include "present/present.h"

// One step, for each pass of the frame loop while the display is lost. D3DERR_DEVICELOST while
// the device cannot be reset yet, with nothing done; S_OK once the device was reset with
// PresentParameters(settings, window), its fill mode set again and the screen quad rebuilt (or
// when the device was never lost); otherwise the failure of TestCooperativeLevel, Reset or
// InitGeometry. E_FAIL without a device.
HRESULT RecoverDevice(DeviceObjects& objects, const ViewerSettings& settings, const DisplayGeometry& geometry,
                      HWND window);
