// The main window: its form description, start-up order, events and the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/win/windows.h"
#include "present/present.h"
#include "screen/frame_pair.h"
#include "screen/settings.h"

// Written once during start-up, read-only afterwards.
extern ViewerSettings Settings;
extern DisplayGeometry Geometry;
extern ColourTables Colours;

// Frames since the last rate update.
extern std::int32_t FrameCount;

// Whether a start-up that leaves the picture black or blank says why on standard error; the
// render tool, which reports the same in its own words, turns it off.
extern bool WriteFailureLines;

class Tform1 : public TForm {
 public:
  explicit Tform1(TComponent* AOwner);

  TApplicationEvents* ApplicationEvents1 = nullptr;

  // A Boolean stored in 32 bits; true is all bits set.
  BOOL Active = FALSE;
  DWORD LastRateTime = 0;

  DeviceObjects Objects;

  // How start-up went, for the program's exit status and for reports: the results of the two
  // steps whose failure the window only shows by stopping, and whether FormCreate ran to its end
  // (an exception, such as an unreadable screen file, ends it early).
  HRESULT InitD3DResult = S_OK;
  HRESULT InitGeometryResult = S_OK;
  bool StartUpFinished = false;
  bool StartUpFailed() const;

  // Where the settings and screen files are read from: the executable's own folder.
  std::string Folder;
  // The millisecond clock of the frame loop.
  std::function<DWORD()> TickCount = GetTickCount;

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void FormDestroy(TObject* Sender);
  void ApplicationEvents1Idle(TObject* Sender, bool& Done);
  void ApplicationEvents1Minimize(TObject* Sender);
  void ApplicationEvents1Restore(TObject* Sender);

  HRESULT InitD3D();
  HRESULT InitGeometry();
  HRESULT LoadScreens(const std::string& screen0Path, const std::string& screen1Path);
  HRESULT Render();
  void ReleaseDevice();
  void ReportFailure();
};

extern Tform1* form1;

inline constexpr BOOL kActiveTrue = -1;
inline constexpr const char* kApplicationTitle = "Kalvenor demo Quillmesh";
