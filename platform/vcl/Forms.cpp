// The SDL2 backend of the forms stand-in: windows, the event loop, the message box.
#include "platform/vcl/Forms.h"

#include "platform/vcl/x11_error_guard.h"

#include <SDL.h>
#include <errno.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

// Every live form, whoever owns it, so window events find their form.
std::vector<TForm*>& LiveForms() {
  static std::vector<TForm*> forms;
  return forms;
}

bool IsCentred(TPosition position) {
  return position == poScreenCenter || position == poDesktopCenter || position == poMainFormCenter ||
         position == poOwnerFormCenter;
}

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

TApplication defaultApplication(nullptr);

}  // namespace

TApplication* Application = &defaultApplication;

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) { LiveForms().push_back(this); }

TForm::~TForm() {
  auto& forms = LiveForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (Application != nullptr && Application->mainForm_ == this) Application->mainForm_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void TForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TForm::BeforeDestruction() {
  if (destroying_) return;
  destroying_ = true;
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

HWND TForm::Handle() {
  if (window_ != nullptr) return reinterpret_cast<HWND>(window_);
  if (Application == nullptr || !Application->Initialize()) return nullptr;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (borderStyle_ == bsNone) flags |= SDL_WINDOW_BORDERLESS;
  if (borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin) flags |= SDL_WINDOW_RESIZABLE;
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) flags |= SDL_WINDOW_UTILITY;
  if (formStyle_ == fsStayOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (windowState_ == wsMaximized) flags |= SDL_WINDOW_MAXIMIZED;
  if (windowState_ == wsMinimized) flags |= SDL_WINDOW_MINIMIZED;
  int x = left_;
  int y = top_;
  if (IsCentred(position_)) {
    x = y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
  } else if (position_ == poDefault || position_ == poDefaultPosOnly) {
    x = y = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  }
  window_ = SDL_CreateWindow(caption_.c_str(), x, y, std::max(clientWidth_, 1), std::max(clientHeight_, 1), flags);
  return reinterpret_cast<HWND>(window_);
}

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (window_ != nullptr) SDL_SetWindowTitle(window_, caption_.c_str());
}

void TForm::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  if (window_ == nullptr) return;
  SDL_SetWindowBordered(window_, style == bsNone ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(window_, style == bsSizeable || style == bsSizeToolWin ? SDL_TRUE : SDL_FALSE);
}

void TForm::SetFormStyle(TFormStyle style) {
  formStyle_ = style;
  if (window_ != nullptr) SDL_SetWindowAlwaysOnTop(window_, style == fsStayOnTop ? SDL_TRUE : SDL_FALSE);
}

TWindowState TForm::WindowState() const {
  if (window_ == nullptr) return windowState_;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & SDL_WINDOW_MINIMIZED) != 0) return wsMinimized;
  if ((flags & SDL_WINDOW_MAXIMIZED) != 0) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  if (window_ == nullptr) return;
  switch (state) {
    case wsMinimized: SDL_MinimizeWindow(window_); break;
    case wsMaximized: SDL_MaximizeWindow(window_); break;
    case wsNormal: SDL_RestoreWindow(window_); break;
  }
}

void TForm::SetColor(TColor color) {
  color_ = color;
  Paint();
}

TForm::Frame TForm::FrameSize() const {
  Frame frame;
  if (window_ == nullptr || borderStyle_ == bsNone) return frame;
  if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) return Frame{};
  return frame;
}

int TForm::Left() const {
  if (window_ == nullptr) return left_;
  int x = 0;
  SDL_GetWindowPosition(window_, &x, nullptr);
  return x - FrameSize().left;
}

void TForm::SetLeft(int left) {
  left_ = left;
  if (window_ == nullptr) return;
  SDL_SetWindowPosition(window_, left + FrameSize().left, Top() + FrameSize().top);
}

int TForm::Top() const {
  if (window_ == nullptr) return top_;
  int y = 0;
  SDL_GetWindowPosition(window_, nullptr, &y);
  return y - FrameSize().top;
}

void TForm::SetTop(int top) {
  top_ = top;
  if (window_ == nullptr) return;
  SDL_SetWindowPosition(window_, Left() + FrameSize().left, top + FrameSize().top);
}

int TForm::ClientWidth() const {
  if (window_ == nullptr) return clientWidth_;
  int w = 0;
  SDL_GetWindowSize(window_, &w, nullptr);
  return w;
}

void TForm::SetClientWidth(int width) {
  clientWidth_ = width;
  if (window_ != nullptr) SDL_SetWindowSize(window_, std::max(width, 1), std::max(ClientHeight(), 1));
}

int TForm::ClientHeight() const {
  if (window_ == nullptr) return clientHeight_;
  int h = 0;
  SDL_GetWindowSize(window_, nullptr, &h);
  return h;
}

void TForm::SetClientHeight(int height) {
  clientHeight_ = height;
  if (window_ != nullptr) SDL_SetWindowSize(window_, std::max(ClientWidth(), 1), std::max(height, 1));
}

int TForm::Width() const {
  const Frame frame = FrameSize();
  return ClientWidth() + frame.left + frame.right;
}

void TForm::SetWidth(int width) {
  const Frame frame = FrameSize();
  SetClientWidth(width - frame.left - frame.right);
}

int TForm::Height() const {
  const Frame frame = FrameSize();
  return ClientHeight() + frame.top + frame.bottom;
}

void TForm::SetHeight(int height) {
  const Frame frame = FrameSize();
  SetClientHeight(height - frame.top - frame.bottom);
}

void TForm::ApplyPosition() {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) return;
  // Centring waits until the window is mapped: the size may change up to then, and a window
  // manager places a new window by the position it had when it was created.
  if (IsCentred(position_)) {
    SDL_SetWindowPosition(window_, static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED));
  }
}

void TForm::Show() {
  if (Handle() == nullptr) return;
  const bool first = !shown_;
  shown_ = true;
  visible_ = true;
  SDL_ShowWindow(window_);
  if (first) ApplyPosition();
  if (windowState_ == wsMinimized) {
    SDL_MinimizeWindow(window_);
    return;
  }
  // Raising and taking the focus ourselves makes activation happen without a window manager.
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  Paint();
}

void TForm::Hide() {
  visible_ = false;
  if (window_ != nullptr) SDL_HideWindow(window_);
}

void TForm::Close() {
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

void TForm::Paint() {
  if (window_ == nullptr || !visible_) return;
  if (SDL_GetRenderer(window_) != nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const auto bgr = static_cast<std::uint32_t>(ColorToRGB(color_));
  const Uint32 pixel = SDL_MapRGB(surface->format, static_cast<Uint8>(bgr & 0xFF), static_cast<Uint8>(bgr >> 8 & 0xFF),
                                  static_cast<Uint8>(bgr >> 16 & 0xFF));
  SDL_FillRect(surface, nullptr, pixel);
  SDL_UpdateWindowSurface(window_);
}

void TForm::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  const TNotifyEvent& handler = active ? OnActivate : OnDeactivate;
  if (handler) handler(this);
}

// ---- TApplicationEvents ----

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner), application_(Application) {
  if (application_ != nullptr) application_->events_.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (application_ == nullptr) return;
  auto& events = application_->events_;
  events.erase(std::remove(events.begin(), events.end(), this), events.end());
}

// ---- TApplication ----

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), title_(program_invocation_short_name) {
  // Built first, the list of forms outlives every application that may still own forms at exit.
  LiveForms();
}

TApplication::~TApplication() {
  DestroyComponents();
  for (TApplicationEvents* events : events_) events->application_ = nullptr;
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool TApplication::Initialize() {
  if (initialized_) return true;
  // A window surface backed by a renderer would take the one renderer slot of the window from
  // whoever presents into it later, so forms paint through the plain (shared-memory) surface.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  // Only the main form's closing ends the application, not the closing of whichever window is last.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Xlib converts window titles through the character type of the C locale; in the "C" locale
  // anything beyond ASCII would reach the window manager garbled. Numbers are not affected.
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0) {
      std::setlocale(LC_CTYPE, "C.UTF-8");
    }
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    initError_ = SDL_GetError();
    if (initError_.empty()) initError_ = "no video device";
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; a program would then run
  // unseen, so they count only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                         SDL_strcmp(driver, "evdev") == 0;
  if (invisible && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    initError_ = "no X11 or Wayland display could be opened (DISPLAY / WAYLAND_DISPLAY)";
    return false;
  }
  if (SDL_strcmp(driver, "x11") == 0) vcl_detail::GuardAgainstVanishedWindows();
  initError_.clear();
  initialized_ = true;
  return true;
}

void TApplication::FormCreated(TForm* form) {
  if (mainForm_ == nullptr) mainForm_ = form;
  form->AfterConstruction();
  // The main form's window exists once it is created, as the framework makes sure of.
  if (form == mainForm_) form->Handle();
}

void TApplication::Run() {
  if (mainForm_ != nullptr && initialized_) {
    try {
      mainForm_->Show();
    } catch (...) {
      HandleException(this);
    }
    while (!terminated_) {
      try {
        HandleMessage();
      } catch (...) {
        HandleException(this);
      }
    }
  }
  DestroyComponents();
  mainForm_ = nullptr;
}

void TApplication::ProcessMessages() {
  if (!initialized_) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) DispatchGuarded(event);
}

void TApplication::HandleMessage() {
  if (!initialized_) return;
  SDL_Event event;
  if (SDL_PollEvent(&event) != 0) {
    DispatchGuarded(event);
    return;
  }
  if (Idle() && !terminated_ && SDL_WaitEvent(&event) != 0) DispatchGuarded(event);
}

bool TApplication::Idle() {
  bool done = true;
  const std::vector<TApplicationEvents*> listeners = events_;
  for (TApplicationEvents* events : listeners) {
    // A handler may have destroyed a later component.
    if (std::find(events_.begin(), events_.end(), events) == events_.end()) continue;
    if (events->OnIdle) events->OnIdle(this, done);
  }
  return done;
}

void TApplication::Minimized() {
  if (OnMinimize) OnMinimize(this);
  const std::vector<TApplicationEvents*> listeners = events_;
  for (TApplicationEvents* events : listeners) {
    if (std::find(events_.begin(), events_.end(), events) == events_.end()) continue;
    if (events->OnMinimize) events->OnMinimize(this);
  }
}

void TApplication::Restored() {
  if (OnRestore) OnRestore(this);
  const std::vector<TApplicationEvents*> listeners = events_;
  for (TApplicationEvents* events : listeners) {
    if (std::find(events_.begin(), events_.end(), events) == events_.end()) continue;
    if (events->OnRestore) events->OnRestore(this);
  }
}

TForm* TApplication::FormOfWindow(std::uint32_t windowId) const {
  for (TForm* form : LiveForms()) {
    if (form->window_ != nullptr && SDL_GetWindowID(form->window_) == windowId) return form;
  }
  return nullptr;
}

void TApplication::DispatchGuarded(const SDL_Event& event) {
  try {
    Dispatch(event);
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::Dispatch(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: {
      TForm* form = FormOfWindow(event.window.windowID);
      if (form == nullptr) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: form->Paint(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: form->SetActive(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: form->SetActive(false); break;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!form->minimized_) {
            form->minimized_ = true;
            if (form == mainForm_) Minimized();
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (form->minimized_) {
            form->minimized_ = false;
            if (form == mainForm_) Restored();
          }
          break;
        case SDL_WINDOWEVENT_CLOSE: form->Close(); break;
        default: break;
      }
      return;
    }
    case SDL_KEYDOWN: {
      TForm* form = FormOfWindow(event.key.windowID);
      if (form == nullptr || !form->active_ || !form->OnKeyDown) return;
      WORD key = VirtualKey(event.key.keysym.sym);
      if (key != 0) form->OnKeyDown(form, key, ShiftOf(event.key.keysym.mod));
      return;
    }
    case SDL_QUIT:
      // Also what SIGINT and SIGTERM turn into: end the way closing the main form does.
      if (mainForm_ != nullptr) {
        mainForm_->Close();
      } else {
        Terminate();
      }
      return;
    default: return;
  }
}

void TApplication::HandleException(TObject* Sender) {
  (void)Sender;
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const Exception& e) {
    ShowException(e);
  } catch (const std::exception& e) {
    ShowMessageText(e.what());
  } catch (...) {
    ShowMessageText("Unknown exception");
  }
}

void TApplication::ShowException(const Exception& e) { ShowMessageText(e.Message); }

void TApplication::ShowMessageText(const std::string& text) {
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::fprintf(stderr, "%s: %s\n", title_.c_str(), line.c_str());
  std::fflush(stderr);
  SDL_Window* parent = nullptr;
  if (mainForm_ != nullptr && mainForm_->window_ != nullptr && mainForm_->visible_) parent = mainForm_->window_;
  // Fails where there is no display; the line on stderr then stands alone.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_.c_str(), text.c_str(), parent);
}
