// The viewer's own start-up and first two frames, on a display without a screen.
#pragma once

#include <memory>
#include <string>

#include "cli/command_line.h"
#include "pictures/picture_list.h"
#include "platform/win/windows.h"
#include "screen/settings.h"
#include "tools/render/rgb_image.h"

class Tform1;
namespace d3d9 {
struct HeadlessState;
}

struct ViewerFrames {
  ViewerSettings settings;
  DisplayGeometry geometry;
  RgbImage frameA, frameB;      // the first two presented frames, "width" x "height"
  RgbImage pictureA, pictureB;  // TextureA and TextureB as built; empty where one is missing
  RgbImage frameC, pictureC;    // the third screen's frame and TextureC: empty but for three screens
  std::string note;             // why the pictures are missing, when they are
};

// Creates the viewer's main window with its settings and screen files read from folder (which
// ends with its separator), on a headless display that offers exactly the configured mode, and
// renders two frames. Both screen files are read first, so that a missing or unreadable one is
// reported with the run-time library's message before the window exists. False, with one line
// in *error, when a screen file cannot be read, no window can be made, the device or the screen
// quad cannot be set up, or a frame fails.
bool RenderViewerFrames(const std::string& folder, ViewerFrames* frames, std::string* error);

// What the viewer is started with beside its folder: the command line's settings overrides, and
// the picture to show instead of the folder's pair (whose files are then not read).
struct ViewerStart {
  SettingOverrides overrides;
  const PicturePair* picture = nullptr;
  // Only the textures are wanted: the display offers their size instead of the configured mode,
  // and no frame is rendered (frameA and frameB stay empty).
  bool picturesOnly = false;
  // The settings as read from folder's file, without the overrides; where none are given they
  // are read here. Either way the file is read once, and the viewer's start-up takes them.
  const ViewerSettings* settings = nullptr;
};

// The same, started as the command line starts the viewer.
bool RenderViewerFrames(const std::string& folder, const ViewerStart& start, ViewerFrames* frames,
                        std::string* error);

// One run of the viewer for a list of pictures: one window, display, device and set of textures,
// each picture filled into them in turn as the viewer's PageDown does.
class ViewerRun {
 public:
  ViewerRun() = default;
  ~ViewerRun();
  ViewerRun(const ViewerRun&) = delete;
  ViewerRun& operator=(const ViewerRun&) = delete;

  // Starts the viewer and renders the first picture's frames, as RenderViewerFrames does; the
  // other calls are for a run that started.
  bool Start(const std::string& folder, const ViewerStart& start, ViewerFrames* frames, std::string* error);
  // The frames of the next picture, as a viewer started on it would present them.
  bool Next(const PicturePair& picture, ViewerFrames* frames, std::string* error);

 private:
  bool Frames(ViewerFrames* frames, std::string* error);

  std::shared_ptr<d3d9::HeadlessState> display_;
  Tform1* form_ = nullptr;
  bool picturesOnly_ = false;
  int hold_ = 1;
};

// "D3DERR_NOTAVAILABLE (the display has no such mode)", or the code in hex where it has no name.
std::string DescribeResult(HRESULT result);
