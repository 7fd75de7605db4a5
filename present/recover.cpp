#include "present/recover.h"

HRESULT RecoverDevice(DeviceObjects& objects, const D3DPRESENT_PARAMETERS& parameters, const DisplayGeometry& geometry) {
  if (!objects.device) return E_FAIL;
  const HRESULT hr = objects.device->TestCooperativeLevel();
  if (hr != D3DERR_DEVICENOTRESET) return hr;
  return ResetDevice(objects, parameters, geometry);
}

HRESULT ResetDevice(DeviceObjects& objects, D3DPRESENT_PARAMETERS parameters, const DisplayGeometry& geometry) {
  if (!objects.device) return E_FAIL;
  // A reset fails while anything of the default pool is still held.
  objects.vertexBuffer.Reset();
  const HRESULT hr = objects.device->Reset(&parameters);
  if (FAILED(hr)) return hr;
  // A reset puts every state back to its default; the one InitD3D set goes back on.
  objects.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  return InitGeometry(objects, geometry);
}
