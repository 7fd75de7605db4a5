#include "platform/vcl/sdl2/sdl2_window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <signal.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/message_box.h"
#include "platform/wayland/shm_surface.h"
#include "platform/x11/error_handlers.h"
#include "platform/x11/window_manager.h"
#include "platform/x11/window_requests.h"

namespace vcl {
namespace {

WORD Offset(WORD base, SDL_Keycode key, SDL_Keycode first) { return static_cast<WORD>(base + (key - first)); }

// The virtual-key code of a key as the layout names it; 0 for keys without one.
WORD VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return Offset('A', key, SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return Offset('0', key, SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return Offset(VK_F1, key, SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return Offset(VK_F12 + 1, key, SDLK_F13);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return Offset(VK_NUMPAD0 + 1, key, SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_CLEAR: return VK_CLEAR;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

TShiftState ShiftOf(Uint16 mod) {
  TShiftState shift = 0;
  if ((mod & KMOD_SHIFT) != 0) shift |= ssShift;
  if ((mod & KMOD_ALT) != 0) shift |= ssAlt;
  if ((mod & KMOD_CTRL) != 0) shift |= ssCtrl;
  return shift;
}

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// ---- signals ----

// The signals that end the program. A handler only writes the number into a pipe; the watcher
// thread does the rest, outside the handler.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::atomic<int> signalPipeWrite{-1};
// How long the main thread has, after a signal, to come back and close the window system.
constexpr auto kCleanUpTime = std::chrono::seconds(3);

extern "C" void NoteSignal(int number) {
  const int saved = errno;
  const int fd = signalPipeWrite.load();
  const unsigned char byte = static_cast<unsigned char>(number);
  if (fd >= 0) {
    ssize_t written = write(fd, &byte, 1);
    (void)written;
  }
  errno = saved;
}

// The children of this process's main thread: SDL's message box runs in one.
void EndChildren() {
  std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
  pid_t child = 0;
  while (children >> child) kill(child, SIGKILL);
}

class SignalWatcher {
 public:
  explicit SignalWatcher(Uint32 quitEvent) : quitEvent_(quitEvent) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    signalPipeWrite = writeFd_;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : kEndingSignals) sigaction(number, &action, nullptr);
    thread_ = std::thread([this] { Watch(); });
    // SDL shows its X11 message box from a forked child. A fork while this thread is still being
    // set up (by the C++ runtime or a sanitizer) copies the locks it holds, and the child waits on
    // them for ever; once it waits in read() it holds none.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return watching_; });
  }

  ~SignalWatcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    // The handlers stay: a signal from now on is kept for the program to raise again later.
    const unsigned char stop = 0;
    if (writeFd_ >= 0) {
      ssize_t written = write(writeFd_, &stop, 1);
      (void)written;
    }
    if (thread_.joinable()) thread_.join();
    signalPipeWrite = -1;
    for (int number : kEndingSignals) {
      if (pending_ == 0) std::signal(number, SIG_DFL);
    }
    if (readFd_ >= 0) close(readFd_);
    if (writeFd_ >= 0) close(writeFd_);
  }

  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  void BoxShown(bool shown) { boxShown_ = shown; }

 private:
  void Watch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      watching_ = true;
    }
    changed_.notify_all();
    for (;;) {
      unsigned char number = 0;
      const ssize_t got = read(readFd_, &number, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || number == 0) return;
      if (pending_ != 0) continue;
      pending_ = number;
      SDL_Event event{};
      event.type = quitEvent_;
      event.user.code = number;
      SDL_PushEvent(&event);
      if (boxShown_) EndChildren();
      std::unique_lock<std::mutex> lock(mutex_);
      if (!changed_.wait_for(lock, kCleanUpTime, [this] { return closing_; })) {
        // The main thread is stuck where it cannot see the event: end as the signal would have.
        std::signal(number, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, number);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        kill(getpid(), number);
      }
      return;
    }
  }

  Uint32 quitEvent_;
  int readFd_ = -1, writeFd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closing_ = false;
  bool watching_ = false;
  std::atomic<int> pending_{0};
  std::atomic<bool> boxShown_{false};
};

// ---- the window system ----

constexpr int kFocusPumpMs = 100;

class Sdl2WindowSystem final : public WindowSystem {
 public:
  ~Sdl2WindowSystem() override { Close(); }

  bool Open(std::string* error) override {
    if (open_) return true;
    // A window surface backed by a renderer would take the one renderer slot of the window from
    // whoever presents into it later, so forms paint through the plain (shared-memory) surface.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    // Only the main form's closing ends the application, not the closing of whichever window is last.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Signals are ours to handle: SDL's handlers would only queue a quit that nobody reads while
    // a message box is up or start-up is blocked.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Xlib converts window titles through the character type of the C locale; in the "C" locale
    // anything beyond ASCII would reach the window manager garbled. Numbers are not affected.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
      const char* chosen = std::setlocale(LC_CTYPE, "");
      if (chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
      }
    }
    const std::string tried = ChooseDriver(error);
    if (tried.empty()) return false;
    if (Set(std::getenv("DISPLAY"))) x11::GuardBeforeVideo();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = "cannot open " + tried + ": " + SDL_GetError();
      return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a program would then run
    // unseen, so they count only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 ||
                           SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "evdev") == 0;
    if (invisible && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      *error = "cannot open " + tried + ": only drivers that show nothing are left";
      return false;
    }
    x11_ = driver != nullptr && SDL_strcmp(driver, "x11") == 0;
    wayland_ = driver != nullptr && SDL_strcmp(driver, "wayland") == 0;
    if (x11_) {
      x11::GuardAgainstVanishedWindows();
      x11::EndAtOnceOnLostConnection();
    }
    quitEvent_ = SDL_RegisterEvents(1);
    watcher_ = std::make_unique<SignalWatcher>(quitEvent_);
    open_ = true;
    return true;
  }

  void Close() override {
    if (!open_) return;
    open_ = false;
    watcher_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  WindowId CreateWindow(const WindowDesc& desc) override {
    if (!open_) return 0;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!desc.bordered) flags |= SDL_WINDOW_BORDERLESS;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.utility) flags |= SDL_WINDOW_UTILITY;
    if (desc.alwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (desc.show == WindowShow::Maximized) flags |= SDL_WINDOW_MAXIMIZED;
    if (desc.show == WindowShow::Minimized) flags |= SDL_WINDOW_MINIMIZED;
    int x = desc.left;
    int y = desc.top;
    if (desc.centred) {
      x = y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    } else if (desc.placedBySystem) {
      x = y = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    }
    SDL_Window* window = SDL_CreateWindow(desc.caption.c_str(), x, y, desc.width, desc.height, flags);
    if (window == nullptr) return 0;
    ApplyIcon(window, desc.icon);
    return SDL_GetWindowID(window);
  }

  void DestroyWindow(WindowId window) override {
    SDL_Window* w = Of(window);
    if (w == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool x11 = x11_ && SDL_GetWindowWMInfo(w, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
    SDL_DestroyWindow(w);
    // Requests still in flight about the window answer BadWindow; they are taken in now, while
    // the guard against vanished windows holds, not after SDL has put the default handler back.
    if (x11) x11::Sync(info.info.x11.display);
  }

  HWND Handle(WindowId window) override { return reinterpret_cast<HWND>(Of(window)); }

  void SetCaption(WindowId window, const std::string& caption) override {
    if (SDL_Window* w = Of(window)) SDL_SetWindowTitle(w, caption.c_str());
  }
  void SetIcon(WindowId window, const WindowIcon& icon) override {
    if (SDL_Window* w = Of(window)) ApplyIcon(w, icon);
  }
  void SetBordered(WindowId window, bool bordered) override {
    if (SDL_Window* w = Of(window)) SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
  }
  void SetResizable(WindowId window, bool resizable) override {
    if (SDL_Window* w = Of(window)) SDL_SetWindowResizable(w, resizable ? SDL_TRUE : SDL_FALSE);
  }
  void SetAlwaysOnTop(WindowId window, bool onTop) override {
    if (SDL_Window* w = Of(window)) SDL_SetWindowAlwaysOnTop(w, onTop ? SDL_TRUE : SDL_FALSE);
  }

  WindowShow State(WindowId window) override {
    SDL_Window* w = Of(window);
    if (w == nullptr) return WindowShow::Normal;
    const Uint32 flags = SDL_GetWindowFlags(w);
    if ((flags & SDL_WINDOW_MINIMIZED) != 0) return WindowShow::Minimized;
    if ((flags & SDL_WINDOW_MAXIMIZED) != 0) return WindowShow::Maximized;
    return WindowShow::Normal;
  }

  void SetState(WindowId window, WindowShow state) override {
    SDL_Window* w = Of(window);
    if (w == nullptr) return;
    switch (state) {
      case WindowShow::Minimized: SDL_MinimizeWindow(w); break;
      case WindowShow::Maximized: SDL_MaximizeWindow(w); break;
      case WindowShow::Normal: SDL_RestoreWindow(w); break;
    }
  }

  bool Fullscreen(WindowId window) override {
    SDL_Window* w = Of(window);
    return w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
  }

  Point Position(WindowId window) override {
    Point p;
    if (SDL_Window* w = Of(window)) SDL_GetWindowPosition(w, &p.x, &p.y);
    return p;
  }
  void SetPosition(WindowId window, Point position) override {
    if (SDL_Window* w = Of(window)) {
      const auto direct = Unredirected(w);
      SDL_SetWindowPosition(w, position.x, position.y);
    }
  }
  void Centre(WindowId window) override {
    if (SDL_Window* w = Of(window)) {
      SDL_SetWindowPosition(w, static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED));
    }
  }
  Point Size(WindowId window) override {
    Point p;
    if (SDL_Window* w = Of(window)) SDL_GetWindowSize(w, &p.x, &p.y);
    return p;
  }
  void SetSize(WindowId window, Point size) override {
    if (SDL_Window* w = Of(window)) {
      const auto direct = Unredirected(w);
      SDL_SetWindowSize(w, size.x, size.y);
    }
  }
  void SetBounds(WindowId window, Point position, Point size) override {
    if (SDL_Window* w = Of(window)) {
      const auto direct = Unredirected(w);
      SDL_SetWindowPosition(w, position.x, position.y);
      SDL_SetWindowSize(w, size.x, size.y);
    }
  }
  FrameExtents Frame(WindowId window) override {
    FrameExtents frame;
    SDL_Window* w = Of(window);
    if (w == nullptr || SDL_GetWindowBordersSize(w, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) {
      return {};
    }
    return frame;
  }

  void Show(WindowId window) override {
    SDL_Window* w = Of(window);
    if (w == nullptr) return;
    SDL_ShowWindow(w);
    if (x11_ && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0) {
      SDL_Rect bounds;
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(w), 0), &bounds) == 0 &&
          SDL_GetWindowWMInfo(w, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        x11::MoveToOrigin(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y);
      }
    }
  }
  void Hide(WindowId window) override {
    if (SDL_Window* w = Of(window)) SDL_HideWindow(w);
  }
  void Activate(WindowId window) override {
    SDL_Window* w = Of(window);
    if (w == nullptr) return;
    SDL_RaiseWindow(w);
    SDL_SetWindowInputFocus(w);
  }

  bool Fill(WindowId window, TColor rgb) override {
    SDL_Window* w = Of(window);
    // The display's SDL2 backend marks a window whose frame it keeps and shows again on exposure.
    if (w == nullptr || SDL_GetRenderer(w) != nullptr || SDL_GetWindowData(w, "d3d9.display.frame") != nullptr)
      return false;
    SDL_Surface* surface = SDL_GetWindowSurface(w);
    if (surface == nullptr) return false;
    const auto bgr = static_cast<std::uint32_t>(rgb);
    const Uint32 pixel = SDL_MapRGB(surface->format, static_cast<Uint8>(bgr & 0xFF), static_cast<Uint8>(bgr >> 8 & 0xFF),
                                    static_cast<Uint8>(bgr >> 16 & 0xFF));
    SDL_FillRect(surface, nullptr, pixel);
    SDL_UpdateWindowSurface(w);
    return true;
  }

  bool NextEvent(WindowEvent* event, bool wait) override {
    if (!open_) return false;
    SDL_Event raw;
    // A stop signal comes before whatever was queued ahead of it (the watcher puts it straight
    // into the queue): keys held down (F11, each a switch of the display) would otherwise be
    // worked through first, past the time a stop has.
    if (quitEvent_ != 0 && SDL_PeepEvents(&raw, 1, SDL_GETEVENT, quitEvent_, quitEvent_) == 1 && Translate(raw, event)) {
      return true;
    }
    for (;;) {
      if (SDL_PollEvent(&raw) == 0) {
        if (!wait) return false;
        // SDL's X11 driver holds a focus change back for a moment and hands it out only from a
        // later pump; a wait that never wakes would keep it back for good, so it wakes now and then.
        while (SDL_WaitEventTimeout(&raw, kFocusPumpMs) == 0) {
        }
        // Any event ends a wait, whether or not a form acts on it.
        if (!Translate(raw, event)) *event = WindowEvent{EventKind::Other};
        return true;
      }
      if (Translate(raw, event)) return true;
    }
  }

  bool ShowMessageBox(const std::string& title, const std::string& text, WindowId parent) override {
    // SDL's box is its own only on X11; under every other driver it starts a program (zenity,
    // kdialog). The forms draw their own there, where the compositor's shared memory can show it,
    // and show none elsewhere: the line on standard error stays.
    if (!x11_) return wayland_ && ShowOwnBox(title, text, parent);
    SDL_Window* w = Of(parent);
    // The box takes the focus from a full-screen window; that must not iconify the window, which
    // the user would then have to find again.
    const char* minimise = SDL_GetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS);
    const std::string previous = minimise != nullptr ? minimise : "";
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (watcher_) watcher_->BoxShown(true);
    const bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), w) == 0;
    if (watcher_) watcher_->BoxShown(false);
    if (w != nullptr) {
      // The box's taking the focus and giving it back is no change of focus for the parent: a
      // full-screen window that lost it would count as switched away from. So the focus changes
      // it caused are dropped and the focus is handed back afresh, which SDL takes in as one.
      SDL_RaiseWindow(w);
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (x11_ && SDL_GetWindowWMInfo(w, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        x11::TakeFocusBack(info.info.x11.display, info.info.x11.window);
      } else {
        SDL_SetWindowInputFocus(w);
      }
    }
    // Taken in while the hint still holds.
    SDL_PumpEvents();
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, minimise != nullptr ? previous.c_str() : nullptr);
    return shown;
  }

 private:
  static SDL_Window* Of(WindowId window) { return window != 0 ? SDL_GetWindowFromID(window) : nullptr; }

  // SDL copies the pixels into the window system's icon property at once.
  static void ApplyIcon(SDL_Window* window, const WindowIcon& icon) {
    if (icon.size <= 0 || icon.argb.size() != static_cast<std::size_t>(icon.size) * icon.size) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.argb.data()), icon.size,
                                                              icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }

  std::unique_ptr<x11::UnredirectedGeometry> Unredirected(SDL_Window* w) const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!x11_ || SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return std::make_unique<x11::UnredirectedGeometry>(info.info.x11.display, info.info.x11.window);
  }

  // Names the driver for SDL where only one of X11 and Wayland can be there, so that the other
  // is not tried (libwayland writes its own line about a missing runtime folder). Returns what is
  // tried, for the error line; "" with *error set when there is nothing to try.
  static std::string ChooseDriver(std::string* error) {
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (Set(named)) return std::string("the ") + named + " video driver";
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat socket {};
    const bool waylandThere =
        Set(wayland) || (Set(runtime) && stat((std::string(runtime) + "/wayland-0").c_str(), &socket) == 0);
    if (!Set(x11) && !waylandThere) {
      *error = "no X11 or Wayland display to open: DISPLAY is not set and there is no Wayland socket (WAYLAND_DISPLAY)";
      return "";
    }
    if (!waylandThere) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      return std::string("the X11 display ") + x11;
    }
    if (!Set(x11)) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
      return std::string("the Wayland display ") + (Set(wayland) ? wayland : "wayland-0");
    }
    return std::string("the X11 display ") + x11 + " or the Wayland display " + (Set(wayland) ? wayland : "wayland-0");
  }

  // A drop comes as SDL_DROPBEGIN, a SDL_DROPFILE for each local file of its text/uri-list (SDL
  // keeps file:// addresses only, percent-decoded) or a SDL_DROPTEXT for plain text, then
  // SDL_DROPCOMPLETE, which hands the whole drop on as one event. On X11 the addresses SDL left
  // out are counted from the list it leaves on the window; elsewhere a drop that brought
  // nothing counts as one ignored item.
  bool Dropped(const SDL_Event& raw, WindowEvent* event) {
    switch (raw.type) {
      case SDL_DROPBEGIN: drop_ = WindowEvent{EventKind::FilesDropped}; return false;
      case SDL_DROPFILE:
      case SDL_DROPTEXT:
        if (raw.drop.file != nullptr) {
          if (raw.type == SDL_DROPFILE) {
            // SDL takes a comment line of the list for a relative path, one byte early.
            const std::string_view item(raw.drop.file);
            const std::size_t text = item.find_first_not_of("\r\n");
            if (text == std::string_view::npos || item[text] != '#') drop_.files.emplace_back(item);
          } else {
            ++drop_.ignored;
          }
          SDL_free(raw.drop.file);
        }
        return false;
      case SDL_DROPCOMPLETE:
        *event = std::move(drop_);
        drop_ = WindowEvent{EventKind::FilesDropped};
        event->kind = EventKind::FilesDropped;
        event->window = raw.drop.windowID;
        if (const int addresses = DroppedAddresses(raw.drop.windowID);
            addresses > static_cast<int>(event->files.size()))
          event->ignored += addresses - static_cast<int>(event->files.size());
        if (event->files.empty() && event->ignored == 0) event->ignored = 1;
        return true;
      default: return false;
    }
  }

  // The forms' own box (message_box.h) in a window of its own, its pixels in the compositor's
  // shared memory. Events for other windows wait in SDL's queue until the box is answered; a
  // stop signal's event stays there for the application, which ends on it.
  bool ShowOwnBox(const std::string& title, const std::string& text, WindowId parent) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = 640, desktop.h = 480;
    const MessageBoxLayout layout = LayOutMessageBox(text, {desktop.w, desktop.h});
    SDL_Window* box = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, layout.size.x,
                                       layout.size.y, SDL_WINDOW_HIDDEN);
    if (box == nullptr) return false;
    if (SDL_Window* above = Of(parent)) SDL_SetWindowModalFor(box, above);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::unique_ptr<wayland::ShmSurface> surface;
    int buffer = -1;
    SDL_ShowWindow(box);
    if (SDL_GetWindowWMInfo(box, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND) {
      surface = wayland::ShmSurface::Open(info.info.wl.display, info.info.wl.surface);
    }
    if (surface) buffer = surface->AddBuffer(layout.size.x, layout.size.y);
    if (buffer < 0) {
      SDL_DestroyWindow(box);
      return false;
    }
    const auto slot = static_cast<std::size_t>(buffer);
    DrawMessageBox(layout, {surface->Pixels(slot), surface->Stride(slot), layout.size.x, layout.size.y});
    surface->Attach(slot);
    surface->Commit();
    if (watcher_) watcher_->BoxShown(true);

    const Uint32 boxId = SDL_GetWindowID(box);
    std::vector<SDL_Event> others;
    BoxVerdict verdict = BoxVerdict::Stays;
    while (verdict == BoxVerdict::Stays) {
      SDL_Event raw{};
      if (SDL_WaitEventTimeout(&raw, kFocusPumpMs) == 0) continue;
      BoxInput input;
      if (quitEvent_ != 0 && raw.type == quitEvent_) {
        input.kind = BoxInputKind::Quit;
      } else if (raw.type == SDL_QUIT) {
        input.kind = BoxInputKind::Quit;
      } else if (raw.type == SDL_KEYDOWN && raw.key.windowID == boxId) {
        input = {BoxInputKind::Key, VirtualKey(raw.key.keysym.sym), {}};
      } else if (raw.type == SDL_MOUSEBUTTONUP && raw.button.windowID == boxId && raw.button.button == SDL_BUTTON_LEFT) {
        input = {BoxInputKind::Click, 0, {raw.button.x, raw.button.y}};
      } else if (raw.type == SDL_WINDOWEVENT && raw.window.windowID == boxId) {
        if (raw.window.event == SDL_WINDOWEVENT_CLOSE) input.kind = BoxInputKind::Close;
      } else if (raw.type != SDL_KEYUP && raw.type != SDL_MOUSEMOTION && raw.type != SDL_MOUSEBUTTONDOWN &&
                 raw.type != SDL_TEXTINPUT) {
        others.push_back(raw);
      }
      verdict = JudgeBoxInput(layout, input);
      if (verdict == BoxVerdict::Stopped) others.insert(others.begin(), raw);
    }
    if (watcher_) watcher_->BoxShown(false);
    surface->Detach();
    surface->Commit();
    surface.reset();
    SDL_DestroyWindow(box);
    for (SDL_Event& e : others) SDL_PushEvent(&e);
    if (SDL_Window* w = Of(parent)) {
      SDL_RaiseWindow(w);
      SDL_SetWindowInputFocus(w);
    }
    return true;
  }

  // SDL's X11 driver asks for a drop into the window's PRIMARY property and leaves it there.
  int DroppedAddresses(WindowId window) const {
    SDL_Window* w = Of(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!x11_ || w == nullptr || SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
      return -1;
    return x11::DroppedUriCount(info.info.x11.display, info.info.x11.window, "PRIMARY");
  }

  bool Translate(const SDL_Event& raw, WindowEvent* event) {
    if (raw.type >= SDL_DROPFILE && raw.type <= SDL_DROPCOMPLETE) return Dropped(raw, event);
    *event = WindowEvent{};
    if (raw.type == quitEvent_ && quitEvent_ != 0) {
      event->kind = EventKind::Quit;
      event->signal = raw.user.code;
      return true;
    }
    switch (raw.type) {
      case SDL_QUIT: event->kind = EventKind::Quit; return true;
      case SDL_KEYDOWN:
        event->kind = EventKind::KeyDown;
        event->window = raw.key.windowID;
        event->key = VirtualKey(raw.key.keysym.sym);
        event->shift = ShiftOf(raw.key.keysym.mod);
        return event->key != 0;
      case SDL_WINDOWEVENT:
        event->window = raw.window.windowID;
        switch (raw.window.event) {
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: event->kind = EventKind::Paint; return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED: event->kind = EventKind::FocusGained; return true;
          case SDL_WINDOWEVENT_FOCUS_LOST: event->kind = EventKind::FocusLost; return true;
          case SDL_WINDOWEVENT_MINIMIZED: event->kind = EventKind::Minimized; return true;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: event->kind = EventKind::Restored; return true;
          case SDL_WINDOWEVENT_CLOSE: event->kind = EventKind::CloseRequested; return true;
          default: return false;
        }
      default: return false;
    }
  }

  bool open_ = false;
  bool x11_ = false;
  bool wayland_ = false;
  Uint32 quitEvent_ = 0;
  std::unique_ptr<SignalWatcher> watcher_;
  WindowEvent drop_{EventKind::FilesDropped};  // the drop under way
};

}  // namespace

std::unique_ptr<WindowSystem> CreateSdl2WindowSystem() { return std::make_unique<Sdl2WindowSystem>(); }

}  // namespace vcl
