#include "present/recover.h"

HRESULT RecoverDevice(DeviceObjects& objects, const ViewerSettings& settings, const DisplayGeometry& geometry,
                      HWND window) {
  if (!objects.device) return E_FAIL;
  HRESULT hr = objects.device->TestCooperativeLevel();
  if (hr != D3DERR_DEVICENOTRESET) return hr;
  // A reset fails while anything of the default pool is still held.
  objects.vertexBuffer.Reset();
  D3DPRESENT_PARAMETERS parameters = PresentParameters(settings, window);
  hr = objects.device->Reset(&parameters);
  if (FAILED(hr)) return hr;
  // A reset puts every state back to its default; the one InitD3D set goes back on.
  objects.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  return InitGeometry(objects, geometry);
}
