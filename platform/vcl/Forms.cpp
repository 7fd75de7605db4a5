// The forms and the application over the window-system contract: every rule of the framework
// that needs no particular window system.
#include "platform/vcl/Forms.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

using vcl::EventKind;
using vcl::WindowShow;

// Every live form, whoever owns it, so window events find their form.
std::vector<TForm*>& LiveForms() {
  static std::vector<TForm*> forms;
  return forms;
}

bool IsCentred(TPosition position) {
  return position == poScreenCenter || position == poDesktopCenter || position == poMainFormCenter ||
         position == poOwnerFormCenter;
}

WindowShow ShowOf(TWindowState state) {
  switch (state) {
    case wsMinimized: return WindowShow::Minimized;
    case wsMaximized: return WindowShow::Maximized;
    case wsNormal: break;
  }
  return WindowShow::Normal;
}

TApplication defaultApplication(nullptr);

}  // namespace

TApplication* Application = &defaultApplication;

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), application_(Application) { LiveForms().push_back(this); }

TForm::~TForm() {
  auto& forms = LiveForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (application_ != nullptr && application_->mainForm_ == this) application_->mainForm_ = nullptr;
  if (window_ != 0 && System() != nullptr) System()->DestroyWindow(window_);
}

vcl::WindowSystem* TForm::System() const {
  return application_ != nullptr ? application_->system_.get() : nullptr;
}

void TForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (...) {
    if (application_ != nullptr) application_->HandleException(this);
  }
}

void TForm::BeforeDestruction() {
  if (destroying_) return;
  destroying_ = true;
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    if (application_ != nullptr) application_->HandleException(this);
  }
}

HWND TForm::Handle() {
  if (window_ != 0) return System()->Handle(window_);
  if (application_ == nullptr || !application_->Initialize()) return nullptr;
  vcl::WindowDesc desc;
  desc.caption = caption_;
  desc.left = left_;
  desc.top = top_;
  desc.width = std::max(clientWidth_, 1);
  desc.height = std::max(clientHeight_, 1);
  desc.centred = IsCentred(position_);
  desc.placedBySystem = position_ == poDefault || position_ == poDefaultPosOnly;
  desc.bordered = borderStyle_ != bsNone;
  desc.resizable = borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
  desc.utility = borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin;
  desc.alwaysOnTop = formStyle_ == fsStayOnTop;
  desc.show = ShowOf(windowState_);
  desc.icon = icon_;
  window_ = System()->CreateWindow(desc);
  return window_ != 0 ? System()->Handle(window_) : nullptr;
}

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (window_ != 0) System()->SetCaption(window_, caption_);
}

void TForm::SetIcon(const vcl::WindowIcon& icon) {
  icon_ = icon;
  if (window_ != 0) System()->SetIcon(window_, icon_);
}

void TForm::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  if (window_ == 0) return;
  System()->SetBordered(window_, style != bsNone);
  System()->SetResizable(window_, style == bsSizeable || style == bsSizeToolWin);
}

void TForm::SetFormStyle(TFormStyle style) {
  formStyle_ = style;
  if (window_ != 0) System()->SetAlwaysOnTop(window_, style == fsStayOnTop);
}

TWindowState TForm::WindowState() const {
  if (window_ == 0) return windowState_;
  switch (System()->State(window_)) {
    case WindowShow::Minimized: return wsMinimized;
    case WindowShow::Maximized: return wsMaximized;
    case WindowShow::Normal: break;
  }
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  if (window_ != 0) System()->SetState(window_, ShowOf(state));
}

void TForm::SetColor(TColor color) {
  color_ = color;
  Invalidate();
}

vcl::FrameExtents TForm::FrameSize() const {
  if (window_ == 0 || borderStyle_ == bsNone) return {};
  return System()->Frame(window_);
}

int TForm::Left() const {
  if (window_ == 0) return left_;
  return System()->Position(window_).x - FrameSize().left;
}

void TForm::SetLeft(int left) {
  left_ = left;
  if (window_ == 0) return;
  const vcl::FrameExtents frame = FrameSize();
  System()->SetPosition(window_, {left + frame.left, Top() + frame.top});
}

int TForm::Top() const {
  if (window_ == 0) return top_;
  return System()->Position(window_).y - FrameSize().top;
}

void TForm::SetTop(int top) {
  top_ = top;
  if (window_ == 0) return;
  const vcl::FrameExtents frame = FrameSize();
  System()->SetPosition(window_, {Left() + frame.left, top + frame.top});
}

int TForm::ClientWidth() const { return window_ == 0 ? clientWidth_ : System()->Size(window_).x; }

void TForm::SetClientWidth(int width) {
  clientWidth_ = width;
  if (window_ != 0) System()->SetSize(window_, {std::max(width, 1), std::max(ClientHeight(), 1)});
}

int TForm::ClientHeight() const { return window_ == 0 ? clientHeight_ : System()->Size(window_).y; }

void TForm::SetClientHeight(int height) {
  clientHeight_ = height;
  if (window_ != 0) System()->SetSize(window_, {std::max(ClientWidth(), 1), std::max(height, 1)});
}

int TForm::Width() const {
  const vcl::FrameExtents frame = FrameSize();
  return ClientWidth() + frame.left + frame.right;
}

void TForm::SetWidth(int width) {
  const vcl::FrameExtents frame = FrameSize();
  SetClientWidth(width - frame.left - frame.right);
}

int TForm::Height() const {
  const vcl::FrameExtents frame = FrameSize();
  return ClientHeight() + frame.top + frame.bottom;
}

void TForm::SetHeight(int height) {
  const vcl::FrameExtents frame = FrameSize();
  SetClientHeight(height - frame.top - frame.bottom);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  const vcl::FrameExtents frame = FrameSize();
  left_ = left;
  top_ = top;
  clientWidth_ = width - frame.left - frame.right;
  clientHeight_ = height - frame.top - frame.bottom;
  if (window_ == 0) return;
  System()->SetBounds(window_, {left + frame.left, top + frame.top},
                      {std::max(clientWidth_, 1), std::max(clientHeight_, 1)});
}

void TForm::ApplyPosition() {
  if (System()->Fullscreen(window_) || System()->State(window_) == WindowShow::Maximized) return;
  // Centring waits until the window is mapped: the size may change up to then, and a window
  // manager places a new window by the position it had when it was created.
  if (IsCentred(position_)) System()->Centre(window_);
}

void TForm::Show() {
  if (Handle() == nullptr) return;
  const bool first = !shown_;
  shown_ = true;
  visible_ = true;
  System()->Show(window_);
  if (first) ApplyPosition();
  if (windowState_ == wsMinimized) {
    System()->SetState(window_, WindowShow::Minimized);
    return;
  }
  // Raising and taking the focus ourselves makes activation happen without a window manager.
  System()->Activate(window_);
  // A shown form is active at once; the window system's word on the focus may come much later
  // (after a switch to full-screen, SDL holds it back for a while).
  SetActive(true);
  Invalidate();
}

void TForm::Hide() {
  visible_ = false;
  paintPending_ = false;
  if (window_ != 0) System()->Hide(window_);
}

void TForm::Close() {
  if (application_ != nullptr && application_->MainForm() == this) {
    application_->Terminate();
  } else {
    Hide();
  }
}

void TForm::Paint() {
  paintPending_ = false;
  if (window_ == 0 || !visible_) return;
  System()->Fill(window_, ColorToRGB(color_));
}

void TForm::Invalidate() {
  if (window_ != 0 && visible_) paintPending_ = true;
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

TApplication::TApplication(TComponent* AOwner) : TApplication(AOwner, nullptr) {}

TApplication::TApplication(TComponent* AOwner, std::unique_ptr<vcl::WindowSystem> system)
    : TComponent(AOwner), title_(program_invocation_short_name), system_(std::move(system)) {
  // Built first, the list of forms outlives every application that may still own forms at exit.
  LiveForms();
}

TApplication::~TApplication() {
  DestroyComponents();
  for (TApplicationEvents* events : events_) events->application_ = nullptr;
  for (TForm* form : LiveForms()) {
    if (form->application_ == this) form->application_ = nullptr;
  }
  CloseWindowSystem();
}

void TApplication::CloseWindowSystem() {
  if (initialized_ && system_) system_->Close();
  initialized_ = false;
}

bool TApplication::Initialize() {
  if (initialized_) return true;
  // Made on first use, so that a program can choose the window system before it starts.
  if (!system_) system_ = vcl::CreateWindowSystem();
  if (!system_) {
    initError_ = "no window system was chosen";
    return false;
  }
  std::string error;
  if (!system_->Open(&error)) {
    initError_ = error.empty() ? "no display could be opened" : error;
    return false;
  }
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
  vcl::WindowEvent event;
  do {
    while (!terminated_ && system_->NextEvent(&event, false)) DispatchGuarded(event);
  } while (!terminated_ && PaintPending());
}

void TApplication::HandleMessage() {
  if (!initialized_) return;
  vcl::WindowEvent event;
  if (system_->NextEvent(&event, false)) {
    DispatchGuarded(event);
    return;
  }
  if (PaintPending()) return;
  if (Idle() && !terminated_ && system_->NextEvent(&event, true)) DispatchGuarded(event);
}

bool TApplication::PaintPending() {
  bool painted = false;
  for (TForm* form : LiveForms()) {
    if (form->application_ != this || !form->paintPending_) continue;
    form->Paint();
    painted = true;
  }
  return painted;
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

TForm* TApplication::FormOfWindow(vcl::WindowId window) const {
  if (window == 0) return nullptr;
  for (TForm* form : LiveForms()) {
    if (form->application_ == this && form->window_ == window) return form;
  }
  return nullptr;
}

TForm* TApplication::KeyTarget(vcl::WindowId window) const {
  if (window != 0) {
    TForm* form = FormOfWindow(window);
    return form != nullptr && form->active_ ? form : nullptr;
  }
  // The window system may pass on a key before it has told which window has the focus (right
  // after a restore): it was typed into one of ours all the same.
  for (TForm* form : LiveForms()) {
    if (form->application_ == this && form->active_) return form;
  }
  if (mainForm_ != nullptr && mainForm_->visible_) return mainForm_;
  return nullptr;
}

void TApplication::DispatchGuarded(const vcl::WindowEvent& event) {
  try {
    Dispatch(event);
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::Dispatch(const vcl::WindowEvent& event) {
  if (event.kind == EventKind::Quit) {
    if (quitSignal_ == 0) quitSignal_ = event.signal;
    if (mainForm_ != nullptr) {
      mainForm_->Close();
    } else {
      Terminate();
    }
    return;
  }
  if (event.kind == EventKind::KeyDown) {
    TForm* form = KeyTarget(event.window);
    if (form == nullptr || !form->visible_ || !form->OnKeyDown || event.key == 0) return;
    WORD key = event.key;
    form->OnKeyDown(form, key, event.shift);
    return;
  }
  TForm* form = FormOfWindow(event.window);
  if (form == nullptr) return;
  switch (event.kind) {
    case EventKind::Paint: form->Invalidate(); break;
    case EventKind::FocusGained: form->SetActive(true); break;
    case EventKind::FocusLost: form->SetActive(false); break;
    case EventKind::Minimized:
      if (!form->minimized_) {
        form->minimized_ = true;
        if (form == mainForm_) Minimized();
      }
      break;
    case EventKind::Restored:
      if (form->minimized_) {
        form->minimized_ = false;
        if (form == mainForm_) Restored();
      }
      break;
    case EventKind::CloseRequested: form->Close(); break;
    case EventKind::FilesDropped:
      if (form->OnDropFiles) form->OnDropFiles(form, event.files, event.ignored);
      break;
    case EventKind::KeyDown:
    case EventKind::Quit:
    case EventKind::Other: break;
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
  if (!initialized_) return;
  // Above the main window whenever there is one: a full-screen window that stays on top would
  // otherwise hide the box the user has to answer.
  const vcl::WindowId parent = mainForm_ != nullptr ? mainForm_->window_ : 0;
  system_->ShowMessageBox(title_, text, parent);
}
