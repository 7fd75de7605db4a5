#include "app/Unit1.h"

#include <utility>

#include "app/failure_lines.h"
#include "app/icon.h"
#include "platform/rtl/ErrorLines.h"
#include "platform/rtl/SysUtils.h"

ViewerSettings Settings;
DisplayGeometry Geometry;
ColourTables Colours;
std::int32_t FrameCount = 0;
Tform1* form1 = nullptr;

Tform1::Tform1(TComponent* AOwner, CommandLine arguments, PictureList pictures)
    : TForm(AOwner),
      Folder(ExtractFilePath(ParamStr(0))),
      Arguments(std::move(arguments)),
      Pictures(std::move(pictures)) {
  SetCaption("Kalvenor_Quillmesh");
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetWindowState(wsMaximized);
  SetPosition(poDesktopCenter);
  SetColor(clBtnFace);
  SetLeft(733);
  SetTop(600);
  SetClientWidth(283);
  SetClientHeight(100);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  ApplicationEvents1 = new TApplicationEvents(this);
  ApplicationEvents1->OnIdle = [this](TObject* Sender, bool& Done) { ApplicationEvents1Idle(Sender, Done); };
  ApplicationEvents1->OnMinimize = [this](TObject* Sender) { ApplicationEvents1Minimize(Sender); };
  ApplicationEvents1->OnRestore = [this](TObject* Sender) { ApplicationEvents1Restore(Sender); };

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
  OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };

  // Beyond the designed form: the program's icon, and files dropped from the desktop.
  SetIcon({kIconGrid * 4, IconPixels(kIconGrid * 4)});
  OnDropFiles = [this](TObject* Sender, const std::vector<std::string>& files, int ignored) {
    FormDropFiles(Sender, files, ignored);
  };
}

void Tform1::FormCreate(TObject*) {
  Settings = GivenSettings ? *GivenSettings : LoadSettings(Folder);
  ApplyOverrides(Arguments.overrides, &Settings);
  ChooseDisplayMode();
  Views.hold = Settings.hold;
  if (!Pictures.pictures.empty()) PictureCanvas = Pictures.pictures[0].canvas;
  Geometry = PictureGeometry();
  Colours = BuildColourTables(Settings);
  LastRateTime = 0;
  StartUpFinished = false;
  InitD3DResult = InitD3D();
  if (FAILED(InitD3DResult)) ReportFailure();
  ApplyCadence();
  InitGeometryResult = InitGeometry();
  if (FAILED(InitGeometryResult)) ReportFailure();
  if (Pictures.pictures.empty()) {
    LoadScreens(Folder + "texture0.$c", Folder + "texture1.$c");
  } else {
    ShowPicture(0);
  }
  StartUpFinished = true;
}

bool Tform1::StartUpFailed() const {
  return !StartUpFinished || FAILED(InitD3DResult) || FAILED(InitGeometryResult);
}

void Tform1::FormActivate(TObject*) { Active = kActiveTrue; }

void Tform1::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_ESCAPE)
    Close();
  else if (!ViewKeyDown(Key))
    PictureKey(Key);
}

void Tform1::FormDestroy(TObject*) {
  if (Stats) Stats->Finish();
  ReleaseDevice();
}

void Tform1::ApplicationEvents1Minimize(TObject*) { Active = FALSE; }

void Tform1::ApplicationEvents1Restore(TObject*) { Active = kActiveTrue; }

void Tform1::ApplicationEvents1Idle(TObject*, bool& Done) {
  // Nothing to render: leaving Done true lets the application wait for the next message (a
  // restore or an activation is one), instead of spinning a core while minimised or stopped.
  if (!Active) return;
  if (DisplayLost && !RecoverDisplay()) return;
  if (Settings.window != 0 && !FollowClientSize()) return;
  ++FrameCount;
  StepUpload();
  const HRESULT hr = Render();
  if (FAILED(hr)) {
    if (hr == D3DERR_DEVICELOST && Settings.recover != 0) {
      // At once once more: the window may be back already, as after a restore.
      DisplayLost = true;
      Done = false;
      return;
    }
    // Without a device, why was said already: at start-up, or when the display went.
    if (WriteFailureLines && Objects.device) WriteErrorLine(FrameFailureLine(hr));
    Active = FALSE;
    ReportFailure();
    return;
  }
  const DWORD now = TickCount();
  // Elapsed time in unsigned arithmetic, so the 49.7-day wrap of the tick count changes nothing.
  const DWORD elapsed = now - LastRateTime;
  if (elapsed > 1000) {
    // The product wraps as the 32-bit signed multiplication it stands for, without overflowing.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(FrameCount) * 1000u);
    const double rate = static_cast<double>(product) / static_cast<double>(elapsed);
    RateText = "FPS = " + FormatFloat("%6.2f", rate);
    UpdateCaption();
    LastRateTime = now;
    FrameCount = 0;
  }
  StepPhaseGuard(now);
  if (Stats) Stats->Tick(now);
  Done = false;
}

HRESULT Tform1::InitD3D() {
  const HRESULT hr = ::InitD3D(Objects, Settings, Handle(), [this] { ShapeWindow(); });
  if (WriteFailureLines) {
    const bool texturesMade = Objects.TextureA && Objects.TextureB;
    std::vector<d3d9::DisplayMode> offered;
    if (hr == D3DERR_NOTAVAILABLE && Objects.direct3d) offered = OfferedModes(*Objects.direct3d.get());
    for (const std::string& line : StartUpFailureLines(Settings, Geometry, hr, texturesMade, offered, PictureCanvas))
      WriteErrorLine(line);
  }
  return hr;
}

HRESULT Tform1::InitGeometry() { return ::InitGeometry(Objects, Geometry); }

HRESULT Tform1::LoadScreens(const std::string& screen0Path, const std::string& screen1Path) {
  const ScreenImage screen0 = ReadScreenFile(screen0Path);
  const ScreenImage screen1 = ReadScreenFile(screen1Path);
  return ShowScreens(PlanesOf(screen0), PlanesOf(screen1));
}

HRESULT Tform1::Render() {
  return ::Render(Objects, Settings, Views, [] { Application->ProcessMessages(); });
}

void Tform1::ReleaseDevice() {
  DropChanges();
  ::ReleaseDevice(Objects);
}

void Tform1::ReportFailure() {
  Active = FALSE;
  ReleaseDevice();
}
