// The main window beyond the designed viewer: views, filter, line mixing, the LCD phase guard and
// taking a lost display again.
#include "app/Unit1.h"

#include "present/recover.h"

namespace {

constexpr WORD kF11 = VK_F1 + 10;

// Filter and line mixing step 0, 1, 2 and round again; a value outside them starts over at 0.
std::uint8_t NextMode(std::uint8_t mode) { return mode < 2 ? static_cast<std::uint8_t>(mode + 1) : 0; }

const char* ViewName(View view) {
  switch (view) {
    case View::Mix: return "mix";
    case View::PictureA: return "screen A";
    case View::PictureB: return "screen B";
    case View::Alternation: break;
  }
  return nullptr;
}

}  // namespace

bool Tform1::ViewKeyDown(WORD key) {
  switch (key) {
    case VK_TAB: ShowView(Views.view == View::Mix ? View::Alternation : View::Mix); return true;
    case '0':
    case VK_NUMPAD0: ShowView(View::Alternation); return true;
    case '1':
    case VK_NUMPAD0 + 1: ShowView(View::PictureA); return true;
    case '2':
    case VK_NUMPAD0 + 2: ShowView(View::PictureB); return true;
    case 'F': Settings.filter = NextMode(Settings.filter); return true;
    case 'L':
      Settings.blinkmode = NextMode(Settings.blinkmode);
      RebuildPictures();
      return true;
    case kF11: SwitchWindow(); return true;
    default: return false;
  }
}

void Tform1::ShowView(View view) {
  // A mix missing after a start-up cut short is made from the pictures as they stand.
  if (view == View::Mix && !Objects.TextureMix) BuildMix(Objects);
  Views.view = view;
  UpdateCaption();
}

HRESULT Tform1::ShowScreens(const ScreenPlanes& screen0, const ScreenPlanes& screen1) {
  Screen0 = screen0;
  Screen1 = screen1;
  ScreensRead = true;
  return RebuildPictures();
}

HRESULT Tform1::RebuildPictures() {
  if (!ScreensRead) return E_FAIL;
  const HRESULT hr = FillTextures(Objects, Screen0, Screen1, Settings, Colours);
  BuildMix(Objects);
  SetMargins(Views, Screen0, Screen1, Colours, Settings.border != 0);
  return hr;
}

void Tform1::UpdateCaption() {
  if (RateText.empty()) return;
  const char* name = ViewName(Views.view);
  SetCaption((name == nullptr ? RateText : RateText + "  " + name) + PictureCaption());
}

void Tform1::StepPhaseGuard(DWORD now) {
  if (Settings.phase_guard == 0) return;
  if (!PhaseGuardStarted) {
    PhaseGuardStarted = true;
    LastPhaseGuardTime = now;
    return;
  }
  // Unsigned, as the rate's interval, so the wrap of the tick count changes nothing.
  if (now - LastPhaseGuardTime >= DWORD{Settings.phase_guard} * 1000u) {
    Views.extraRefresh = true;
    LastPhaseGuardTime = now;
  }
}

bool Tform1::RecoverDisplay() {
  const HRESULT hr = RecoverDevice(Objects, Presentation(), Geometry);
  if (hr == D3DERR_DEVICELOST) return false;
  DisplayLost = false;
  if (FAILED(hr)) {
    Active = FALSE;
    ReportFailure();
    return false;
  }
  return true;
}

void Tform1::ShapeWindow() {
  BackBufferWidth = Settings.width;
  BackBufferHeight = Settings.height;
  if (Settings.window == 0) {
    SetBorderStyle(bsNone);
    SetBounds(0, 0, Settings.width, Settings.height);
    return;
  }
  SetFormStyle(fsNormal);
  SetWindowState(wsNormal);
  SetBorderStyle(bsSizeable);
  SetClientWidth(Settings.width);
  SetClientHeight(Settings.height);
}

D3DPRESENT_PARAMETERS Tform1::Presentation() {
  D3DPRESENT_PARAMETERS parameters = PresentParameters(Settings, Handle());
  if (Settings.window != 0) {
    parameters.BackBufferWidth = static_cast<UINT>(BackBufferWidth);
    parameters.BackBufferHeight = static_cast<UINT>(BackBufferHeight);
  }
  return parameters;
}

bool Tform1::FollowClientSize() {
  const int width = ClientWidth(), height = ClientHeight();
  if (!Objects.device || width <= 0 || height <= 0) return true;
  if (width == BackBufferWidth && height == BackBufferHeight) return true;
  BackBufferWidth = width;
  BackBufferHeight = height;
  Geometry = ComputeGeometry(Settings, width, height);
  if (SUCCEEDED(ResetDevice(Objects, Presentation(), Geometry))) return true;
  Active = FALSE;
  ReportFailure();
  return false;
}

void Tform1::SwitchWindow() {
  if (!Objects.device || DisplayLost) return;
  Settings.window = Settings.window == 0 ? 1 : 0;
  ShapeWindow();
  Geometry = ComputeGeometry(Settings);
  if (FAILED(ResetDevice(Objects, Presentation(), Geometry))) {
    Active = FALSE;
    ReportFailure();
  }
}
