#include "tools/render/render_frames.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/Unit1.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/headless/headless_display.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/headless/headless_window_system.h"
#include "present/present.h"
#include "screen/screen_file.h"

namespace {

std::string ModeText(const ViewerSettings& settings) {
  return std::to_string(settings.width) + " x " + std::to_string(settings.height) + " at " +
         std::to_string(settings.frequency) + " Hz";
}

// The viewer's window lives on a window system without a screen, as its device lives on a
// display without one; made once, since the window layer is the program's.
bool OpenWindowLayer(std::string* error) {
  static TApplication* headless = nullptr;
  if (headless == nullptr) {
    headless = new TApplication(nullptr, std::make_unique<vcl::HeadlessWindowSystem>(
                                             std::make_shared<vcl::HeadlessWindowState>()));
  }
  Application = headless;
  if (!Application->Initialize()) {
    *error = "cannot start the window layer: " + Application->InitError();
    return false;
  }
  Application->SetTitle(kApplicationTitle);
  return true;
}

RgbImage ReadTexture(IDirect3DTexture9* texture) {
  if (texture == nullptr) return {};
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    return {};
  RgbImage image = RgbFromXrgb(static_cast<const std::uint8_t*>(locked.pBits), locked.Pitch,
                               static_cast<int>(desc.Width), static_cast<int>(desc.Height));
  texture->UnlockRect(0);
  return image;
}

RgbImage PresentedImage(const d3d9::HeadlessFrame& frame) {
  return RgbFromXrgb(reinterpret_cast<const std::uint8_t*>(frame.pixels.data()),
                     static_cast<std::ptrdiff_t>(frame.width) * 4, static_cast<int>(frame.width),
                     static_cast<int>(frame.height));
}

std::string StartUpFailure(const Tform1& form) {
  if (FAILED(form.InitD3DResult))
    return "cannot set up the display mode " + ModeText(Settings) + ": the Direct3D device cannot be created, " +
           DescribeResult(form.InitD3DResult);
  if (FAILED(form.InitGeometryResult)) return "cannot build the screen quad: " + DescribeResult(form.InitGeometryResult);
  return "cannot set up the display mode " + ModeText(Settings) + ": the device was released during start-up";
}

}  // namespace

std::string DescribeResult(HRESULT result) {
  struct Named {
    HRESULT code;
    const char* name;
    const char* meaning;
  };
  static const Named kNames[] = {
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "a value is out of range"},
      {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "the display has no such mode"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "not enough memory"},
      {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "the display was lost"},
      {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "no such device"},
      {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "internal error of the device"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY", "not enough memory"},
      {E_INVALIDARG, "E_INVALIDARG", "a value is out of range"},
      {E_FAIL, "E_FAIL", "failed"},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(result));
  for (const Named& named : kNames)
    if (named.code == result) return std::string(named.name) + " (" + named.meaning + ", " + hex + ")";
  return std::string("result ") + hex;
}

bool RenderViewerFrames(const std::string& folder, ViewerFrames* frames, std::string* error) {
  return RenderViewerFrames(folder, ViewerStart{}, frames, error);
}

bool RenderViewerFrames(const std::string& folder, const ViewerStart& start, ViewerFrames* frames,
                        std::string* error) {
  ViewerRun run;
  return run.Start(folder, start, frames, error);
}

ViewerRun::~ViewerRun() {
  if (form_ != nullptr) form_->Free();
  if (display_) d3d9::SetDisplayFactory({});
}

bool ViewerRun::Start(const std::string& folder, const ViewerStart& start, ViewerFrames* frames, std::string* error) {
  if (start.picture == nullptr) {
    try {
      ReadScreenFile(folder + "texture0.$c");
      ReadScreenFile(folder + "texture1.$c");
    } catch (const EInOutError& e) {
      *error = e.Message;
      return false;
    }
  }
  if (!OpenWindowLayer(error)) return false;

  // The viewer takes the display in exactly its configured mode; this display offers that mode
  // and nothing else, so what can be set up here is what the viewer would get. Pictures alone
  // need no frame, so their display is one screen large, whatever the textures' scale.
  SettingOverrides overrides = start.overrides;
  const ViewerSettings read = start.settings != nullptr ? *start.settings : LoadSettingsOnce(folder);
  ViewerSettings settings = read;
  ApplyOverrides(overrides, &settings);
  picturesOnly_ = start.picturesOnly;
  if (picturesOnly_) {
    overrides.width = settings.width = 256;
    overrides.height = settings.height = 192;
  }
  display_ = std::make_shared<d3d9::HeadlessState>();
  const d3d9::DisplayMode mode{settings.width, settings.height, settings.frequency};
  display_->modes = {mode};
  display_->currentMode = mode;
  // Picture B comes once A has stayed its "hold" refreshes, C after B; only those frames are kept.
  hold_ = std::max(1, int{settings.hold});
  display_->keepFrames = static_cast<std::size_t>(2 * hold_ + 1);
  d3d9::SetDisplayFactory(d3d9::HeadlessDisplayFactory(display_));

  // A run of the viewer starts with TextureA shown first.
  ShowB = false;
  CommandLine arguments;
  arguments.overrides = overrides;
  PictureList pictures;
  if (start.picture != nullptr) pictures.pictures = {*start.picture};
  form_ = new Tform1(Application, std::move(arguments), std::move(pictures));
  form_->Folder = folder;
  form_->GivenSettings = read;
  form_->WriteFailureLines = false;
  // As for a form made by the application: OnCreate runs the start-up; an exception in it goes to
  // the default handler, which cannot happen here short of a screen file vanishing since the check.
  form_->AfterConstruction();
  if (!form_->Objects.device) {
    frames->settings = Settings;
    frames->geometry = Geometry;
    *error = StartUpFailure(*form_);
    return false;
  }
  return Frames(frames, error);
}

bool ViewerRun::Next(const PicturePair& picture, ViewerFrames* frames, std::string* error) {
  // The same window, device and textures; the alternation starts again with TextureA, as a
  // viewer started on this picture does.
  ShowB = false;
  form_->Views.shown = 0;
  form_->Views.extraRefresh = false;
  form_->Pictures.pictures = {picture};
  form_->ShowPicture(0);
  return Frames(frames, error);
}

bool ViewerRun::Frames(ViewerFrames* frames, std::string* error) {
  *frames = ViewerFrames{};
  frames->settings = Settings;
  frames->geometry = Geometry;
  const bool third = form_->Screens.size() > 2;
  if (!picturesOnly_) {
    const int frameCount = hold_ * (third ? 2 : 1) + 1;
    const std::uint64_t before = display_->presentCount;
    for (int frame = 0; frame < frameCount; ++frame) {
      const HRESULT hr = form_->Render();
      if (FAILED(hr)) {
        *error = "frame " + std::to_string(frame + 1) + " failed: " + DescribeResult(hr);
        return false;
      }
    }
    const auto& presented = display_->frames;
    const std::uint64_t shown = display_->presentCount - before;
    if (shown < static_cast<std::uint64_t>(frameCount) || presented.size() < static_cast<std::size_t>(frameCount)) {
      *error = "the display shows " + std::to_string(shown) + " frames after " + std::to_string(frameCount) +
               " were presented";
      return false;
    }
    const std::size_t first = presented.size() - static_cast<std::size_t>(frameCount);
    frames->frameA = PresentedImage(presented[first]);
    frames->frameB = PresentedImage(presented[first + static_cast<std::size_t>(hold_)]);
    if (third) frames->frameC = PresentedImage(presented.back());
  }
  // The viewer leaves a display too small for one whole picture blank; frames of it are no
  // rendering of the picture.
  if (!picturesOnly_ && (Geometry.W == 0 || Geometry.H == 0))
    frames->note = "the display of " + std::to_string(Settings.width) + " x " + std::to_string(Settings.height) +
                   " is smaller than the picture's " + std::to_string(form_->PictureCanvas.width) + " x " +
                   std::to_string(form_->PictureCanvas.height);
  if (third) frames->pictureC = ReadTexture(form_->Objects.TextureC.get());
  frames->pictureA = ReadTexture(form_->Objects.TextureA.get());
  frames->pictureB = ReadTexture(form_->Objects.TextureB.get());
  if (frames->pictureA.rgb.empty() || frames->pictureB.rgb.empty())
    frames->note = "the textures of 256 x 192 times \"texturemode\" " + std::to_string(Settings.texturemode) +
                   " could not be created";
  return true;
}
