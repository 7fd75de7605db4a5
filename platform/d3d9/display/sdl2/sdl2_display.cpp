#include "platform/d3d9/display/sdl2/sdl2_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/d3d9/display/frame_accounting.h"
#include "platform/d3d9/display/frame_cache.h"
#include "platform/d3d9/display/result_codes.h"
#include "platform/d3d9/display/sdl2/frame_pacer.h"
#include "platform/d3d9/display/sdl2/sdl2_presenter.h"
#include "platform/d3d9/display/sdl2/x11_desktop_mode.h"
#include "platform/x11/fullscreen_answer.h"
#include "platform/x11/window_manager.h"

namespace d3d9 {
namespace {

// Where neither the caller nor the display names a rate.
constexpr UINT kFallbackRate = 60;

// Presented frames kept by id in the presenter, each a whole frame of the window system's
// memory: a frame presented again is shown from its copy. A program that presents more
// different frames in turn than this takes each anew.
constexpr std::size_t kKeptFrames = 2;

// The window data that tells the forms' SDL2 backend not to paint a window over the frame the
// display keeps for it and shows again when the window is exposed.
constexpr const char* kKeptFrameData = "d3d9.display.frame";

// The X connection and window of an SDL window; null and 0 off X11.
struct X11Window {
  void* display = nullptr;
  unsigned long window = 0;
};

X11Window X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

DisplayMode FromSdl(const SDL_DisplayMode& mode) {
  return {static_cast<UINT>(mode.w), static_cast<UINT>(mode.h),
          static_cast<UINT>(mode.refresh_rate > 0 ? mode.refresh_rate : 0)};
}

// The display's mode of exactly this size and rate (0: the current rate). A display that reports
// no rate for a mode (a virtual one) takes whatever rate is asked.
std::optional<SDL_DisplayMode> FindMode(int displayIndex, const DisplayMode& wanted) {
  SDL_DisplayMode current;
  if (SDL_GetCurrentDisplayMode(displayIndex, &current) != 0) return std::nullopt;
  const int rate = wanted.refreshRate != 0 ? static_cast<int>(wanted.refreshRate)
                                           : current.refresh_rate;
  std::optional<SDL_DisplayMode> found;
  const int count = SDL_GetNumDisplayModes(displayIndex);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(displayIndex, i, &mode) != 0) continue;
    if (static_cast<UINT>(mode.w) != wanted.width || static_cast<UINT>(mode.h) != wanted.height) {
      continue;
    }
    if (mode.refresh_rate != rate && mode.refresh_rate != 0) continue;
    if (SDL_BITSPERPIXEL(mode.format) < 24) continue;
    // A listed rate beats an unknown one; among equals the first (SDL lists the best first).
    if (!found || (found->refresh_rate == 0 && mode.refresh_rate != 0)) found = mode;
  }
  return found;
}

class Sdl2Display final : public Display {
 public:
  Sdl2Display() : videoReady_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}

  ~Sdl2Display() override {
    LeaveFullscreen();
    if (watching_) SDL_DelEventWatch(&Sdl2Display::Watch, this);
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  HRESULT CurrentMode(DisplayMode* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = {};
    if (!videoReady_) return S_OK;
    int index = 0;
    if (SDL_Window* window = Window()) index = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode current;
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &current) == 0) *mode = FromSdl(current);
    return S_OK;
  }

  std::vector<DisplayMode> Modes() override {
    if (!videoReady_) return {};
    int index = 0;
    if (SDL_Window* window = Window()) index = SDL_GetWindowDisplayIndex(window);
    if (index < 0) return {};
    std::vector<DisplayMode> modes;
    const int count = SDL_GetNumDisplayModes(index);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(index, i, &mode) != 0 || SDL_BITSPERPIXEL(mode.format) < 24) continue;
      modes.push_back(FromSdl(mode));
    }
    return UniqueModes(modes);
  }

  HRESULT EnterFullscreen(HWND hwnd, const DisplayMode& mode) override {
    auto* window = reinterpret_cast<SDL_Window*>(hwnd);
    if (window == nullptr || mode.width == 0 || mode.height == 0) return D3DERR_INVALIDCALL;
    if (!videoReady_ || SDL_GetWindowID(window) == 0) return D3DERR_INVALIDCALL;
    const int displayIndex = SDL_GetWindowDisplayIndex(window);
    if (displayIndex < 0) return D3DERR_NOTAVAILABLE;
    const std::optional<SDL_DisplayMode> found = FindMode(displayIndex, mode);
    if (!found) return D3DERR_NOTAVAILABLE;
    EndSession(true);
    // The window may have moved already (its frame taken away): the kept frame goes with it.
    ShowKeptFrame();

    UINT rate = mode.refreshRate;
    if (found->refresh_rate != 0) rate = static_cast<UINT>(found->refresh_rate);
    if (rate == 0) rate = kFallbackRate;

    Previous previous;
    previous.flags = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    previous.hadMode = SDL_GetWindowDisplayMode(window, &previous.mode) == 0;

    std::unique_ptr<Sdl2Presenter> presenter =
        Sdl2Presenter::Create(window, mode.width, mode.height, kKeptFrames, rate);
    if (!presenter) {
      ForgetKeptFrame();
      return D3DERR_NOTAVAILABLE;
    }
    SDL_DisplayMode target = *found;
    if (target.refresh_rate == 0) target.refresh_rate = static_cast<int>(rate);
    // SDL waits up to 100 ms after a full-screen request for the window manager to move and size
    // the window, and a hidden window that already has the mode's size gives it nothing to do:
    // the whole wait passes. Made one pixel larger first, it is sized by the manager at once.
    // Larger, not smaller: SDL gives that size back to the window when it leaves full-screen
    // (F11), and a window smaller than the picture would bare the desktop around it until the
    // size comes back. Not without a manager, where the window's own size is what covers the
    // screen.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const X11Window x11Window = X11WindowOf(window);
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) != 0 &&
        static_cast<UINT>(width) == mode.width && static_cast<UINT>(height) == mode.height &&
        x11::WindowManagerRuns(x11Window.display)) {
      previous.resized = true;
      previous.width = width;
      previous.height = height;
      // Sent straight to the server: the manager does not hold the hidden window yet, and a
      // request redirected to it would keep SDL waiting for its answer.
      const x11::UnredirectedGeometry direct(x11Window.display, x11Window.window);
      SDL_SetWindowSize(window, width + 1, height + 1);
    }
    std::unique_ptr<X11DesktopMode> desktop = X11DesktopMode::Join(window);
    if (SDL_SetWindowDisplayMode(window, &target) != 0 ||
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
      presenter.reset();
      Restore(window, previous);
      ForgetKeptFrame();
      return D3DERR_NOTAVAILABLE;
    }
    ShowKeptFrame();

    window_ = window;
    windowId_ = SDL_GetWindowID(window);
    previous_ = previous;
    desktop_ = std::move(desktop);
    presenter_ = std::move(presenter);
    kept_.emplace(presenter_->Slots());
    presenterText_ = presenter_->Description();
    const auto period = RefreshPeriod(rate);
    pacer_.emplace(SteadyPacingClock(), period, presenter_->SwapIntervalSet());
    period_ = period;
    accounting_.emplace(period);
    focusSeen_ = false;
    lost_ = false;  // a loss belongs to the full-screen session it ended
    HoldSdlMinimising(true);
    // The application may stop presenting while its window is minimised and go on once it is
    // back; only the window events in between tell that the display was lost meanwhile. Watched
    // before the window is shown, so that its first focus is not missed.
    WatchEvents();
    {
      const auto answer = x11::FullscreenAnswer::OnBareServer(x11Window.display, x11Window.window,
                                                              static_cast<int>(target.w), static_cast<int>(target.h));
      SDL_ShowWindow(window);
    }
    SDL_RaiseWindow(window);
    return S_OK;
  }

  HRESULT EnterWindowed(HWND hwnd) override {
    auto* window = reinterpret_cast<SDL_Window*>(hwnd);
    if (window == nullptr || !videoReady_ || SDL_GetWindowID(window) == 0) return D3DERR_INVALIDCALL;
    EndSession(true);
    ShowKeptFrame();  // in the window where leaving full-screen put it
    window_ = window;
    windowId_ = SDL_GetWindowID(window);
    windowed_ = true;
    lost_ = false;
    SDL_DisplayMode desktop;
    const int index = SDL_GetWindowDisplayIndex(window);
    rate_ = index >= 0 && SDL_GetCurrentDisplayMode(index, &desktop) == 0 && desktop.refresh_rate > 0
                ? static_cast<UINT>(desktop.refresh_rate)
                : kFallbackRate;
    period_ = RefreshPeriod(rate_);
    accounting_.emplace(period_);
    WatchEvents();  // for the exposures the kept frame answers
    SDL_ShowWindow(window);
    return S_OK;
  }

  HRESULT ClientSize(HWND hwnd, UINT* width, UINT* height) override {
    auto* window = reinterpret_cast<SDL_Window*>(hwnd);
    if (width == nullptr || height == nullptr) return E_POINTER;
    if (window == nullptr || SDL_GetWindowID(window) == 0) return D3DERR_INVALIDCALL;
    int w = 0;
    int h = 0;
    SDL_PumpEvents();
    SDL_GetWindowSize(window, &w, &h);
    *width = static_cast<UINT>(std::max(w, 0));
    *height = static_cast<UINT>(std::max(h, 0));
    return S_OK;
  }

  void LeaveFullscreen() override { EndSession(false); }

  HRESULT PresentFrame(const FrameView& frame) override {
    if (IsLost()) return D3DERR_DEVICELOST;
    if (windowed_ && !PresenterFor(frame)) return D3DERR_INVALIDCALL;
    if (!presenter_) return D3DERR_INVALIDCALL;
    if (!Take(frame)) return D3DERR_INVALIDCALL;
    presenter_->TakeReports();
    const bool byCounter = presenter_->PacedByCounter();
    if (!byCounter) pacer_->BeforeShow();
    presenter_->Show();
    // The new session's own frame is up: the one kept from the session before has done its part.
    if (bridge_) bridge_->Superseded();
    bridge_.reset();
    KeepFrameShown();
    const auto now = SteadyPacingClock().Now();
    presenterText_ = presenter_->Description();
    if (const std::optional<std::uint64_t> refresh = presenter_->ShownOnRefresh()) {
      if (presenter_->CounterJudged()) {
        accounting_->ShownOnRefresh(*refresh, now);
      } else {
        accounting_->ShownOnUnjudgedRefresh(*refresh, now);
      }
      return S_OK;
    }
    accounting_->Shown(now);
    if (byCounter) {
      // The counter was given up with this frame: the timer takes over from it.
      pacer_.emplace(SteadyPacingClock(), period_, false);
      pacer_->BeforeShow();
      return S_OK;
    }
    if (!pacer_->AfterShow()) presenter_->StopDriverWait();
    return S_OK;
  }

  FrameCounts Counts() override { return accounting_ ? accounting_->Counts() : FrameCounts{}; }

  std::string Presenter() override {
    return presenterText_.empty() ? "none yet: the display has not been taken" : presenterText_;
  }

  bool IsLost() override {
    if (lost_) return true;
    if (windowed_) {
      // Only a window that is gone loses a windowed display.
      if (Window() == nullptr) Lose();
      return lost_;
    }
    if (!presenter_) return false;
    SDL_Window* window = Window();
    if (window == nullptr) {
      Lose();
      return true;
    }
    SDL_PumpEvents();  // runs Watch on whatever the window system reported since
    if (!lost_) {
      const Uint32 flags = SDL_GetWindowFlags(window);
      const bool away = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 ||
                        (flags & SDL_WINDOW_FULLSCREEN) == 0;
      const bool focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
      // Until the window manager has first given the full-screen window the focus, a missing focus
      // or a not yet mapped window is the switch still under way, not a loss.
      if (!focusSeen_) {
        focusSeen_ = focused && !away;
        return false;
      }
      if (away || !focused) Lose();
    }
    // The desktop's mode comes back with the loss; SDL would give it back only by iconifying.
    if (lost_) Restore(window, previous_);
    return lost_;
  }

  // The window of a lost display is back once it is shown, not minimised, and has the focus
  // again; whether it is still in full-screen does not matter, EnterFullscreen follows.
  bool CanRestore() override {
    if (!lost_ || !presenter_) return false;
    SDL_Window* window = Window();
    if (window == nullptr) return false;
    SDL_PumpEvents();
    const Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0 && (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  }

  bool Restore() override {
    if (!CanRestore()) return false;
    lost_ = false;
    return true;
  }

 private:
  struct Previous {
    Uint32 flags = 0;
    bool hadMode = false;
    SDL_DisplayMode mode{};
    bool resized = false;  // the window's size before it was made larger for the switch
    int width = 0;
    int height = 0;
  };

  // Ends the session. Switching, to the other kind of session: the presenter stays, as the frame
  // the window shows again when it is exposed or resized on the way, until the next session
  // shows a frame of its own. Otherwise the window is the forms' to paint again.
  void EndSession(bool switching) {
    SDL_Window* window = Window();
    const bool wasWindowed = windowed_;
    windowed_ = false;
    // Forgotten first, so the window events of the way back are not taken for a loss.
    window_ = nullptr;
    windowId_ = 0;
    if (window != nullptr) {
      if (switching && !lost_ && bridge_ && bridgeWindow_ == SDL_GetWindowID(window)) {
        // A switch before the session showed a frame: the window still shows the kept one.
      } else if (switching && !lost_ && presenter_) {
        bridge_ = std::move(presenter_);
        bridgeWindow_ = SDL_GetWindowID(window);
        bridge_->KeepForShowingAgain();
      } else {
        ForgetKeptFrame();
      }
      presenter_.reset();
      if (!wasWindowed) Restore(window, previous_);
    } else {
      ForgetKeptFrame();
      if (presenter_) presenter_->Abandon();
      presenter_.reset();
    }
    // After SDL's own way back, which knows only the mode this process found at its start.
    desktop_.reset();
    pacer_.reset();
    HoldSdlMinimising(false);
  }

  void WatchEvents() {
    if (watching_) return;
    SDL_AddEventWatch(&Sdl2Display::Watch, this);
    watching_ = true;
  }

  // The window shows a frame the display keeps: the forms leave it unpainted (kKeptFrameData)
  // and an exposure shows the frame again.
  void KeepFrameShown() {
    SDL_Window* window = Window();
    if (window == nullptr || keptFrameWindow_ == windowId_) return;
    ForgetKeptFrame();
    SDL_SetWindowData(window, kKeptFrameData, this);
    keptFrameWindow_ = windowId_;
  }

  void ForgetKeptFrame() {
    if (bridge_ && SDL_GetWindowFromID(bridgeWindow_) == nullptr) bridge_->Abandon();
    bridge_.reset();
    if (keptFrameWindow_ == 0) return;
    if (SDL_Window* window = SDL_GetWindowFromID(keptFrameWindow_)) SDL_SetWindowData(window, kKeptFrameData, nullptr);
    keptFrameWindow_ = 0;
  }

  // A lost display's window is the forms' again, as it was before the display took it.
  void Lose() {
    lost_ = true;
    ForgetKeptFrame();
  }

  void ShowKeptFrame() {
    if (lost_) return;
    if (bridge_) {
      bridge_->ShowAgain();
    } else if (presenter_) {
      presenter_->ShowAgain();
    }
  }

  // The frame into the presenter, from the slot that holds it where one does.
  bool Take(const FrameView& frame) {
    const FrameCache::Place place = kept_->Find(frame);
    if (!place.holdsFrame || !presenter_->StillHolds(place.slot)) {
      if (!presenter_->Fill(place.slot, frame)) {
        kept_->Forget(place.slot);
        return false;
      }
    }
    return presenter_->Queue(place.slot);
  }

  // A windowed session's presenter has the size of the frames, which follow the window's: made
  // anew when they change.
  bool PresenterFor(const FrameView& frame) {
    if (presenter_ && frame.width == presentedWidth_ && frame.height == presentedHeight_) return true;
    // The presenter so far keeps the window's frame until the new one shows its own (a Wayland
    // surface left without a buffer is unmapped); one kept from before it holds that frame already.
    if (presenter_ && !bridge_) {
      bridge_ = std::move(presenter_);
      bridgeWindow_ = windowId_;
    }
    presenter_.reset();
    if (frame.width == 0 || frame.height == 0) return false;
    presenter_ = Sdl2Presenter::Create(window_, frame.width, frame.height, kKeptFrames, rate_);
    if (!presenter_) return false;
    kept_.emplace(presenter_->Slots());
    presentedWidth_ = frame.width;
    presentedHeight_ = frame.height;
    presenterText_ = presenter_->Description();
    pacer_.emplace(SteadyPacingClock(), RefreshPeriod(rate_), presenter_->SwapIntervalSet());
    return true;
  }

  // Called by SDL as each event enters its queue, whoever pumps it.
  static int SDLCALL Watch(void* self, SDL_Event* event) {
    static_cast<Sdl2Display*>(self)->OnEvent(*event);
    return 1;
  }

  void OnEvent(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return;
    if (keptFrameWindow_ != 0 && event.window.windowID == keptFrameWindow_ &&
        (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
      ShowKeptFrame();
      return;
    }
    if (windowId_ == 0 || event.window.windowID != windowId_ || windowed_) return;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        focusSeen_ = true;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        // Never part of the switch, so a loss even before the first focus: SDL holds the focus
        // back for a while after the switch, and a focus loss in that time cancels it unseen.
        Lose();
        break;
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_FOCUS_LOST:
        if (focusSeen_) Lose();
        break;
      default:
        break;
    }
  }

  // SDL iconifies a full-screen window that loses the focus. X11 reports the focus loss of a
  // window the window manager is iconifying before the iconifying, so that request comes second;
  // it can reach the window manager only after the user has brought the window back, which it
  // then iconifies again, and the picture never returns. The session holds that off; the user's
  // own setting of the hint in the environment still wins.
  void HoldSdlMinimising(bool hold) {
    if (hold == holdingMinimise_) return;
    holdingMinimise_ = hold;
    if (hold) {
      const char* value = SDL_GetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS);
      minimiseHint_ = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
      SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    } else {
      SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, minimiseHint_ ? minimiseHint_->c_str() : nullptr);
    }
  }

  static void Restore(SDL_Window* window, const Previous& previous) {
    SDL_SetWindowFullscreen(window, previous.flags);
    if (previous.hadMode) SDL_SetWindowDisplayMode(window, &previous.mode);
    if (previous.resized) SDL_SetWindowSize(window, previous.width, previous.height);
  }

  // The window while it still exists: looked up by id, so a window destroyed behind the
  // display's back is never touched.
  SDL_Window* Window() const {
    if (windowId_ == 0) return nullptr;
    SDL_Window* window = SDL_GetWindowFromID(windowId_);
    return window == window_ ? window : nullptr;
  }

  bool videoReady_;
  SDL_Window* window_ = nullptr;
  Uint32 windowId_ = 0;
  Previous previous_;
  std::unique_ptr<Sdl2Presenter> presenter_;
  // The presenter of the session before, while a switch has not shown a frame of its own yet.
  std::unique_ptr<Sdl2Presenter> bridge_;
  Uint32 bridgeWindow_ = 0;
  Uint32 keptFrameWindow_ = 0;  // the window marked with kKeptFrameData, 0 for none
  std::optional<FrameCache> kept_;  // which frame each of the presenter's slots holds
  std::optional<FramePacer> pacer_;
  bool windowed_ = false;
  UINT rate_ = kFallbackRate;  // of a windowed session: the desktop's
  std::chrono::nanoseconds period_{0};  // one refresh of the session's rate
  UINT presentedWidth_ = 0;
  UINT presentedHeight_ = 0;
  std::unique_ptr<X11DesktopMode> desktop_;
  std::optional<FrameAccounting> accounting_;  // outlives the session, for the totals at exit
  std::string presenterText_;
  bool focusSeen_ = false;
  bool lost_ = false;
  bool watching_ = false;
  bool holdingMinimise_ = false;
  std::optional<std::string> minimiseHint_;  // the hint as the session found it; none: unset
};

}  // namespace

std::unique_ptr<Display> CreateSdl2Display() { return std::make_unique<Sdl2Display>(); }

}  // namespace d3d9
