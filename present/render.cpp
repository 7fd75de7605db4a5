#include "present/present.h"

#include "present/view_state.h"

bool ShowB = false;

HRESULT Render(DeviceObjects& objects, const ViewerSettings& settings, const std::function<void()>& processMessages) {
  ViewState designed;
  return Render(objects, settings, designed, processMessages);
}

HRESULT Render(DeviceObjects& objects, const ViewerSettings& settings, ViewState& views,
               const std::function<void()>& processMessages) {
  if (processMessages) processMessages();
  if (!objects.device) return E_FAIL;
  IDirect3DDevice9& device = *objects.device.get();

  HRESULT hr = device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, MarginColour(views), 1.0f, 0);
  if (FAILED(hr)) return hr;
  hr = device.BeginScene();
  if (FAILED(hr)) return hr;

  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device.SetRenderState(D3DRS_AMBIENT, 0x00202020);
  device.SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);

  DrawScene(objects, settings, views);

  hr = device.EndScene();
  if (FAILED(hr)) return hr;
  return device.Present(nullptr, nullptr, nullptr, nullptr);
}

HRESULT DrawScene(DeviceObjects& objects, const ViewerSettings& settings) {
  ViewState designed;
  return DrawScene(objects, settings, designed);
}

HRESULT DrawScene(DeviceObjects& objects, const ViewerSettings& settings, ViewState& views) {
  if (!objects.device) return E_FAIL;
  IDirect3DDevice9& device = *objects.device.get();

  device.Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device.SetStreamSource(0, objects.vertexBuffer.get(), 0, sizeof(ScreenVertex));
  device.SetFVF(kScreenVertexFvf);
  device.SetRenderState(D3DRS_LIGHTING, FALSE);

  device.SetTexture(0, NextTexture(objects, views));
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

  DWORD filter = 0;
  bool setFilter = true;
  switch (settings.filter) {
    case 0: filter = D3DTEXF_NONE; break;
    case 1: filter = D3DTEXF_LINEAR; break;
    case 2: filter = D3DTEXF_ANISOTROPIC; break;
    default: setFilter = false; break;
  }
  if (setFilter) {
    device.SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  }

  return device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
