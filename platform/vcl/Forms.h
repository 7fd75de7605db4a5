// The slice of the VCL GUI framework that a single-window program uses, over a window system
// (window_system.h: SDL2 by default, or headless). The platform-free base is in Classes.h, the
// key codes in VirtualKeys.h.
//
// Implemented:
//   - TApplication: Title, Initialize, CreateForm (first form = MainForm), Run with the idle
//     event and its Done flag, ProcessMessages, HandleException / ShowException (message box),
//     Terminate / Terminated, MainForm; the global Application
//   - TApplicationEvents: OnIdle, OnMinimize, OnRestore
//   - TForm: Caption, Icon, BorderStyle, FormStyle, WindowState, Position, Color, Left, Top,
//     Width, Height, ClientWidth, ClientHeight, Font, Visible, Active, Handle, Show, Hide, Close,
//     Free; events OnCreate, OnActivate, OnDeactivate, OnKeyDown, OnDestroy, and OnDropFiles for
//     the files the desktop drops on the window (the framework's WM_DROPFILES, accepted always)
//
// Where this departs from the framework, because C++ is not Object Pascal:
//   - Initialize returns false where no display can be opened; InitError() then says why, in
//     one line that names the display tried.
//   - OnCreate runs after the most derived constructor has finished: CreateForm runs it, and a
//     form made with new runs it through AfterConstruction(). An exception escaping OnCreate goes
//     to Application->HandleException and the form is still created.
//   - CreateForm passes its arguments after the owner on to the form's constructor, so that what
//     a form needs from the program entry is there before OnCreate runs.
//   - OnDestroy runs while the whole form still exists: when its owner destroys it, or through
//     Free(). A plain delete skips it, because by then the derived part is already gone.
//   - Width/Height include the window manager's frame where the window system reports it, else
//     they equal ClientWidth/ClientHeight; Left/Top are then the frame's corner.
//   - ShowException shows the message as it stands (no full stop is added).
//
// Message loop (Run): every pending window event is dispatched; when none is left, every
// TApplicationEvents' OnIdle runs with Done = true; if any handler set Done to false the loop
// goes round at once, else it waits for the next event. An exception escaping any event handler
// goes to HandleException and the loop carries on.
//
// Window events: focus gained/lost is OnActivate/OnDeactivate; the main form's window minimised
// is OnMinimize, and restored from minimised OnRestore, of the application and of every
// TApplicationEvents; a close request is Close(); a key goes to OnKeyDown of the active form it was
// typed into, as its virtual-key code (keys without one are not passed on); a key the window
// system names no window for goes to the active form, else to the visible main form. A Quit
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) closes the main form, and QuitSignal() keeps the signal,
// so that the program can raise it again once it has cleaned up.
//
// The default exception handler writes "<Title>: <message>" as one line on standard error and
// then shows the message in a modal message box titled with Application->Title, above the main
// form's window whenever that exists. Without a display the line on stderr is all.
//
// A form paints its Color into its window only while nothing else (a renderer the display
// creates on the same window) owns what is shown. As the framework's own windows do, it paints
// when no other event is waiting: whatever asked for it since (showing, a new Color, the window
// system's exposures and resizes) makes one paint, not one each.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/window_system.h"
#include "platform/win/windows.h"

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

class TApplication;

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;  // destroys the window

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // The window's icon, a square picture; the framework's TIcon is its pixels here.
  const vcl::WindowIcon& Icon() const { return icon_; }
  void SetIcon(const vcl::WindowIcon& icon);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  int Left() const;
  void SetLeft(int left);
  int Top() const;
  void SetTop(int top);
  int Width() const;
  void SetWidth(int width);
  int Height() const;
  void SetHeight(int height);
  int ClientWidth() const;
  void SetClientWidth(int width);
  int ClientHeight() const;
  void SetClientHeight(int height);
  // Left, Top, Width and Height together, in one request to the window system.
  void SetBounds(int left, int top, int width, int height);
  TFont* Font() { return &font_; }

  // Creates the window, hidden, on first use; nullptr where no display can be opened.
  HWND Handle();
  bool HandleAllocated() const { return window_ != 0; }
  bool Visible() const { return visible_; }
  // True while the form's window has the input focus.
  bool Active() const { return active_; }

  // Shows, raises and asks for the input focus; centres first where Position says so.
  void Show();
  void Hide();
  // The main form's Close ends the application; another form is hidden.
  void Close();

  // Runs OnCreate once; CreateForm calls it.
  void AfterConstruction();
  // Runs OnDestroy once.
  void BeforeDestruction() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnDestroy;
  TKeyEvent OnKeyDown;
  // The local files of a drop, in its order, and how many of its items named none.
  std::function<void(TObject* Sender, const std::vector<std::string>& files, int ignored)> OnDropFiles;

 private:
  friend class TApplication;
  vcl::WindowSystem* System() const;
  vcl::FrameExtents FrameSize() const;
  void ApplyPosition();
  void Paint();
  // Asks for a paint once no event is waiting; see the message loop.
  void Invalidate();
  void SetActive(bool active);

  std::string caption_;
  vcl::WindowIcon icon_;
  TBorderStyle borderStyle_ = bsSizeable;
  TFormStyle formStyle_ = fsNormal;
  TWindowState windowState_ = wsNormal;
  TPosition position_ = poDesigned;
  TColor color_ = clBtnFace;
  bool paintPending_ = false;
  int left_ = 0;
  int top_ = 0;
  int clientWidth_ = 320;
  int clientHeight_ = 240;
  TFont font_;
  TApplication* application_;
  vcl::WindowId window_ = 0;
  bool visible_ = false;
  bool active_ = false;
  bool minimized_ = false;
  bool shown_ = false;
  bool created_ = false;
  bool destroying_ = false;
};

class TApplication;

class TApplicationEvents : public TComponent {
 public:
  explicit TApplicationEvents(TComponent* AOwner);
  ~TApplicationEvents() override;

  TIdleEvent OnIdle;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

 private:
  friend class TApplication;
  TApplication* application_;
};

class TApplication : public TComponent {
 public:
  // On the window system that vcl::CreateWindowSystem() makes; where the program has none,
  // Initialize fails with "no window system was chosen".
  explicit TApplication(TComponent* AOwner);
  TApplication(TComponent* AOwner, std::unique_ptr<vcl::WindowSystem> system);
  ~TApplication() override;  // destroys the forms, then closes the window system

  // Defaults to the executable's file name.
  std::string Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // Opens the window system. False where none can be opened; InitError() says why.
  // Calling it again after success does nothing and returns true.
  bool Initialize();
  bool Initialized() const { return initialized_; }
  std::string InitError() const { return initError_; }

  // Constructs T(this, arguments...); the first form becomes MainForm; then the form's OnCreate
  // runs. reference is set before OnCreate runs, so the handler may use it.
  template <class T, class... Arguments>
  void CreateForm(T*& reference, Arguments&&... arguments) {
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms");
    T* form = new T(this, std::forward<Arguments>(arguments)...);
    reference = form;
    FormCreated(form);
  }

  // Shows the main form and runs the message loop until the application is terminated (the
  // main form closed); then destroys the forms, so OnDestroy runs before Run returns.
  void Run();
  // Dispatches every pending window event and the paints they ask for, then returns.
  void ProcessMessages();
  // Runs one round of the loop: dispatches one event, or else paints the forms that asked for
  // it, or else runs the idle handlers and, if they leave Done true, waits for the next event.
  void HandleMessage();

  // The default handler for the exception being handled (call it from a catch block).
  void HandleException(TObject* Sender);
  void ShowException(const Exception& e);

  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  TForm* MainForm() const { return mainForm_; }
  // The signal that ended the loop, 0 when none did.
  int QuitSignal() const { return quitSignal_; }
  // Closes the window system before the program ends (the destructor does it otherwise).
  void CloseWindowSystem();

  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

 private:
  friend class TForm;
  friend class TApplicationEvents;
  void FormCreated(TForm* form);
  void ShowMessageText(const std::string& text);
  bool Idle();
  // Paints every form of the application that asked for it; false where none had.
  bool PaintPending();
  void Dispatch(const vcl::WindowEvent& event);
  TForm* FormOfWindow(vcl::WindowId window) const;
  TForm* KeyTarget(vcl::WindowId window) const;
  void DispatchGuarded(const vcl::WindowEvent& event);
  void Minimized();
  void Restored();

  std::string title_;
  std::string initError_;
  bool initialized_ = false;
  bool terminated_ = false;
  int quitSignal_ = 0;
  std::unique_ptr<vcl::WindowSystem> system_;
  TForm* mainForm_ = nullptr;
  std::vector<TApplicationEvents*> events_;
};

// The application object; the program's one instance unless a caller points it elsewhere
// (tests give each case a fresh one).
extern TApplication* Application;
