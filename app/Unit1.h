// The main window: its form description, start-up order, events and the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/frame_stats.h"
#include "app/picture_prefetch.h"
#include "cli/command_line.h"
#include "pictures/picture_list.h"
#include "platform/vcl/Forms.h"
#include "platform/win/windows.h"
#include "present/prepared.h"
#include "present/present.h"
#include "present/view_state.h"
#include "screen/cadence.h"
#include "screen/frame_pair.h"
#include "screen/screen_file.h"
#include "screen/settings.h"

// Written once during start-up, read-only afterwards.
extern ViewerSettings Settings;
extern DisplayGeometry Geometry;
extern ColourTables Colours;

// Opens *pictures from the command line's FILEs, with a line on stderr for each file skipped.
// False when FILEs were given and none holds a picture, after the error was shown as the
// application shows errors.
bool OpenPictureList(const CommandLine& arguments, PictureList* pictures);

// Frames since the last rate update.
extern std::int32_t FrameCount;

class Tform1 : public TForm {
 public:
  // The command line, and the pictures its FILEs hold, are the program entry's to hand over;
  // both empty for the viewer as designed, which reads its pair from its folder.
  explicit Tform1(TComponent* AOwner, CommandLine arguments = {}, PictureList pictures = {});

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

  // Beyond the designed viewer: what the program was started with.
  CommandLine Arguments;
  PictureList Pictures;
  // Whether a start-up that leaves the picture black or blank says why on standard error; the
  // render tool, which reports the same in its own words, turns it off.
  bool WriteFailureLines = true;
  // Settings read already from Folder's file, taken by start-up in place of reading it again: the
  // render tool's, which reads them once for a run of many pictures. None as designed.
  std::optional<ViewerSettings> GivenSettings;
  // What the frames show and how long each picture stays.
  ViewState Views;
  // The screens shown, kept so that the pictures can be built again.
  bool ScreensRead = false;
  std::vector<ScreenPlanes> Screens;
  Canvas PictureCanvas;  // the shown picture's; the geometry places it
  std::string PictureTitle;  // what the shown picture's file says of itself, for the caption
  // The flicker score of the pictures, once the flicker map has been asked for.
  FlickerScore Flicker;
  // The caption's rate part; the name of a view other than the alternation follows it.
  std::string RateText;
  // The tick of the last extra refresh of the phase guard, or of its start.
  bool PhaseGuardStarted = false;
  DWORD LastPhaseGuardTime = 0;
  // With recover set, a lost display waits here to be taken again instead of ending rendering.
  bool DisplayLost = false;
  // The back buffer's size in a window: the client size the device was last reset to.
  int BackBufferWidth = 0, BackBufferHeight = 0;
  // --stats: the frame accounting printed while rendering and at the end; none as designed.
  std::shared_ptr<FrameStats> Stats;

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

  // Unit1_extras.cpp: what the viewer does beyond its design.
  // The display's current mode replaces the configured one with --mode desktop, and where FILEs
  // were given without --mode and the display lacks the configured mode (said on stderr).
  void ChooseDisplayMode();
  // The keys of the views, filter and line mixing; false for a key that is none of them.
  bool ViewKeyDown(WORD key);
  void ShowView(View view);
  // One extra refresh every phase_guard seconds, counted on the frame loop's clock.
  void StepPhaseGuard(DWORD now);
  // With "cadence" lcd, the hold and phase guard chosen for the display's rate (the mode's, or in
  // a window the desktop's) replace the settings' for the run, chosen again from the settings'
  // own whenever F11 changes that rate; each choice is a line on stderr with --stats. Nothing
  // otherwise.
  void ApplyCadence();
  int CadenceRate = 0;  // the rate of the latest choice; 0 before the first
  Cadence SettingsCadence;
  int DisplayRate();
  // Both pictures, their mix and their margins from a pair of screens, kept for building again
  // (RebuildPictures, E_FAIL before any pair); the result is that of FillTextures.
  HRESULT ShowScreens(const ScreenPlanes& screen0, const ScreenPlanes& screen1);
  // The same for a picture of two or three screens on its canvas; a canvas other than the one
  // shown before places the picture anew (a canvas larger than the display says so on stderr).
  // Pictures prepared for them (prepared.h) are copied instead of built.
  HRESULT ShowScreens(const std::vector<ScreenPlanes>& screens, const Canvas& canvas,
                      const PreparedPictures* prepared = nullptr);
  // The geometry of the shown picture's canvas on the settings' mode, or on width × height.
  DisplayGeometry PictureGeometry() const;
  DisplayGeometry PictureGeometry(int width, int height) const;
  HRESULT RebuildPictures(const PreparedPictures* prepared = nullptr);
  // The window's shape before the device takes it: as designed, the display's size at its corner
  // without a border; with "window" set, an ordinary window of that client size.
  void ShapeWindow();
  // The presentation asked for now: PresentParameters, with the window's back-buffer size.
  D3DPRESENT_PARAMETERS Presentation();
  // In a window, a new client size resets the device to it and places the picture anew; false
  // after a failed reset, which ReportFailure ends.
  bool FollowClientSize();
  // F11: between the window and full-screen, by a reset of the device.
  void SwitchWindow();
  // One step of taking a lost display again: true once the device is back (the frame may go
  // on), false while the display stays lost or after a failure, which ReportFailure ends.
  bool RecoverDisplay();
  // The rate text, then the name of any view but the alternation, then the picture of the list.
  void UpdateCaption();

  // Stepping through the picture list, when the command line named files.
  std::size_t PictureIndex = 0;
  // The pictures beside the one shown, read ahead (for a list opened as an index).
  std::unique_ptr<PicturePrefetch> Prefetch;
  bool PictureKey(WORD key);  // PageDown/Space, PageUp/Backspace; false for any other key
  // Files dropped on the window join the list after the picture shown, and the first of their
  // pictures is shown; what cannot be used is said on stderr.
  void FormDropFiles(TObject* Sender, const std::vector<std::string>& files, int ignored);
  // The picture at index, or the nearest after it (before it, backwards) whose file still holds it,
  // built with line mixing blinkmode (the settings' when none is given).
  void ShowPicture(std::size_t index, bool backwards = false, std::optional<std::uint8_t> blinkmode = {});
  // Has the pictures beside the one shown read and built ahead, by the settings as they stand.
  void PrepareNeighbours();
  // A prepared picture larger than one refresh's copy comes in over the refreshes while the one
  // before stays shown, and is shown at the first frame after all of it is in.
  SlicedUpload Upload;
  std::size_t UploadIndex = 0;
  PicturePair UploadPicture;
  std::shared_ptr<const PreparedPictures> UploadPrepared;
  std::uint8_t UploadBlinkmode = 0;  // the line mixing it was built with, the settings' once it is in
  bool UploadRebuilds = false;       // of the picture shown, built again (L)
  void ShowPrepared(std::size_t index, const PicturePair& picture, const PreparedPictures* prepared,
                    bool rebuilds = false);
  void StepUpload();      // the frame loop's, before each frame
  void FinishUpload();    // at once, before what acts on the picture shown
  // A change to such a picture whose pictures the reading thread has not built yet waits for them
  // with the picture before it on screen, caption and all, and then comes in as above; the frame
  // loop looks at each frame whether they are ready. Keys step on from the picture it is of.
  struct PendingChange {
    bool waiting = false;
    std::size_t index = 0;
    bool backwards = false;  // the way a key went, for a file found bad on the way
    std::uint8_t blinkmode = 0;
  };
  PendingChange Change;
  // Pictures built on the frame loop's thread rather than copied from the reading thread's.
  std::size_t BuiltOnFrameLoop = 0;
  bool ChangeWaits(std::size_t index) const;  // whether a change to the picture at index would
  std::size_t WantedIndex() const;            // the picture on screen once every change is in
  std::uint8_t WantedBlinkmode() const;       // and its line mixing
  void StepChange();
  void AskForChange();
  void CancelChange();
  void DropUpload();
  void DropChanges();  // with the device: nothing waits, nothing comes in
  // Shows the picture at index (rebuilds: the one shown, built again), or starts its upload.
  void BeginChange(std::size_t index, PicturePair picture, std::shared_ptr<const PreparedPictures> prepared,
                   std::uint8_t blinkmode, bool rebuilds);
  std::string PictureCaption() const;  // "  pic.img 3/17"; "" without a list
};

extern Tform1* form1;

// "cadence lcd at 144 Hz: hold 4, a cycle of 18.0 Hz, phase guard off".
std::string CadenceLine(int rateHz, const Cadence& cadence);

inline constexpr BOOL kActiveTrue = -1;
inline constexpr const char* kApplicationTitle = "Kalvenor demo Quillmesh";
