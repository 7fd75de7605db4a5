#include <cstring>

#include "present/present.h"

HRESULT InitGeometry(DeviceObjects& objects, const DisplayGeometry& geometry) {
  if (!objects.device) return E_FAIL;

  HRESULT hr = objects.device->CreateVertexBuffer(kScreenQuadBytes, D3DUSAGE_WRITEONLY, kScreenVertexFvf,
                                                  D3DPOOL_DEFAULT, objects.vertexBuffer.put(), nullptr);
  if (FAILED(hr)) return hr;
  hr = objects.device->SetFVF(kScreenVertexFvf);
  if (FAILED(hr)) return hr;

  void* data = nullptr;
  hr = objects.vertexBuffer->Lock(0, kScreenQuadBytes, &data, 0);
  if (FAILED(hr)) return hr;

  const auto left = static_cast<float>(geometry.X0);
  const auto top = static_cast<float>(geometry.Y0);
  const auto right = static_cast<float>(geometry.X0 + geometry.W - 1);
  const auto bottom = static_cast<float>(geometry.Y0 + geometry.H - 1);
  const ScreenVertex strip[kScreenVertexCount] = {
      {left, top, 0.0f, 1.0f, 0.0f, 0.0f},
      {right, top, 0.0f, 1.0f, 1.0f, 0.0f},
      {left, bottom, 0.0f, 1.0f, 0.0f, 1.0f},
      {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f},
  };
  std::memcpy(data, strip, sizeof strip);

  return objects.vertexBuffer->Unlock();
}
