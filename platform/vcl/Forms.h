// The slice of the VCL GUI framework that a single-window program uses, on SDL2.
//
// Implemented:
//   - TObject, TComponent (an owner destroys the components it owns, last created first)
//   - TApplication: Title, Initialize, CreateForm (first form = MainForm), Run with the idle
//     event and its Done flag, ProcessMessages, HandleException / ShowException (message box),
//     Terminate / Terminated, MainForm; the global Application
//   - TApplicationEvents: OnIdle, OnMinimize, OnRestore
//   - TForm: Caption, BorderStyle, FormStyle, WindowState, Position, Color, Left, Top, Width,
//     Height, ClientWidth, ClientHeight, Font, Visible, Active, Handle, Show, Hide, Close, Free;
//     events OnCreate, OnActivate, OnDeactivate, OnKeyDown, OnDestroy
//   - TFont: Name, Height, Size; TColor with the system colours (clBtnFace ...) and ColorToRGB
//   - virtual-key codes VK_* for letters, digits, F1-F24, arrows, editing and keypad keys
//
// Where this departs from the framework, because C++ is not Object Pascal:
//   - Initialize returns false where no display can be opened; InitError() then says why. SDL's
//     invisible drivers (offscreen, dummy) count only when SDL_VIDEODRIVER names them.
//   - OnCreate runs after the most derived constructor has finished: CreateForm runs it, and a
//     form made with new runs it through AfterConstruction(). An exception escaping OnCreate goes
//     to Application->HandleException and the form is still created.
//   - OnDestroy runs while the whole form still exists: when its owner destroys it, or through
//     Free(). A plain delete skips it, because by then the derived part is already gone.
//   - Width/Height include the window manager's frame where SDL can report it, else they equal
//     ClientWidth/ClientHeight; Left/Top are then the frame's corner.
//   - ShowException shows the message as it stands (no full stop is added).
//
// Message loop (Run): every pending window event is dispatched; when none is left, every
// TApplicationEvents' OnIdle runs with Done = true; if any handler set Done to false the loop
// goes round at once, else it waits for the next event. An exception escaping any event handler
// goes to HandleException and the loop carries on.
//
// Window events: focus gained/lost is OnActivate/OnDeactivate; the main form's window minimised
// is OnMinimize, and restored from minimised OnRestore, of the application and of every
// TApplicationEvents; a close request is Close(); a key goes to OnKeyDown of the form that has
// the focus, as its virtual-key code (keys without one are not passed on). SIGINT and SIGTERM
// close the main form.
//
// The default exception handler writes "<Title>: <message>" as one line on standard error and
// then shows the message in a modal message box titled with Application->Title (parented to the
// main form's window while that is visible). Without a display the line on stderr is all. On X11,
// SDL shows the box from a forked child: no other thread may be inside Xlib at that moment.
//
// A form paints its Color into its window only while no SDL_Renderer is attached to it, so a
// renderer that another part creates on the same window owns what is shown. Forms paint through
// SDL's plain window surface, which leaves the window's renderer slot free.
//
// Initialize also sets LC_CTYPE from the environment when it is still "C", because Xlib turns
// UTF-8 captions into window titles through it; numeric formatting is untouched.
//
// The HWND of a form is its SDL_Window* (see platform/win/windows.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/win/windows.h"

struct SDL_Window;
union SDL_Event;

class TObject {
 public:
  virtual ~TObject() = default;

  // Runs just before the object is deleted by Free() or by its owner.
  virtual void BeforeDestruction() {}
  // Destroys the object the way its owner would: BeforeDestruction, then delete.
  void Free();
};

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;  // destroys the owned components, last created first
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }

  // Frees every owned component, last created first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// Shift-state bits, as the framework's set elements ssShift, ssAlt, ssCtrl.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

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

// 0x00BBGGRR for a plain colour; a system colour is 0xFF000000 | COLOR_* index.
using TColor = std::int32_t;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// The plain 0x00BBGGRR colour a TColor stands for (system colours resolved to their
// usual desktop values, e.g. clBtnFace to 0xF0F0F0).
TColor ColorToRGB(TColor color);

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0').
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_CLEAR = 0x0C;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_PAUSE = 0x13;
constexpr WORD VK_CAPITAL = 0x14;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_SNAPSHOT = 0x2C;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_LWIN = 0x5B;
constexpr WORD VK_RWIN = 0x5C;
constexpr WORD VK_APPS = 0x5D;
constexpr WORD VK_NUMPAD0 = 0x60;  // VK_NUMPAD1 ... VK_NUMPAD9 follow
constexpr WORD VK_MULTIPLY = 0x6A;
constexpr WORD VK_ADD = 0x6B;
constexpr WORD VK_SUBTRACT = 0x6D;
constexpr WORD VK_DECIMAL = 0x6E;
constexpr WORD VK_DIVIDE = 0x6F;
constexpr WORD VK_F1 = 0x70;  // VK_F2 ... VK_F24 follow
constexpr WORD VK_F12 = 0x7B;
constexpr WORD VK_F24 = 0x87;
constexpr WORD VK_NUMLOCK = 0x90;
constexpr WORD VK_SCROLL = 0x91;
constexpr WORD VK_OEM_1 = 0xBA;       // ;
constexpr WORD VK_OEM_PLUS = 0xBB;    // =
constexpr WORD VK_OEM_COMMA = 0xBC;   // ,
constexpr WORD VK_OEM_MINUS = 0xBD;   // -
constexpr WORD VK_OEM_PERIOD = 0xBE;  // .
constexpr WORD VK_OEM_2 = 0xBF;       // /
constexpr WORD VK_OEM_3 = 0xC0;       // `
constexpr WORD VK_OEM_4 = 0xDB;       // [
constexpr WORD VK_OEM_5 = 0xDC;       // backslash
constexpr WORD VK_OEM_6 = 0xDD;       // ]
constexpr WORD VK_OEM_7 = 0xDE;       // '

class TFont {
 public:
  std::string Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // Negative: character height in pixels; positive: cell height.
  int Height() const { return height_; }
  void SetHeight(int height) { height_ = height; }
  // Points at 96 pixels per inch, from Height.
  int Size() const;
  void SetSize(int size);

 private:
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
};

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;  // destroys the window

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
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
  TFont* Font() { return &font_; }

  // Creates the window, hidden, on first use; nullptr where no display can be opened.
  HWND Handle();
  bool HandleAllocated() const { return window_ != nullptr; }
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

 private:
  friend class TApplication;
  struct Frame {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Frame FrameSize() const;
  void ApplyPosition();
  void Paint();
  void SetActive(bool active);

  std::string caption_;
  TBorderStyle borderStyle_ = bsSizeable;
  TFormStyle formStyle_ = fsNormal;
  TWindowState windowState_ = wsNormal;
  TPosition position_ = poDesigned;
  TColor color_ = clBtnFace;
  int left_ = 0;
  int top_ = 0;
  int clientWidth_ = 320;
  int clientHeight_ = 240;
  TFont font_;
  SDL_Window* window_ = nullptr;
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
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;  // destroys the forms, then shuts SDL video down

  // Defaults to the executable's file name.
  std::string Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // Opens the display (SDL video). False where none can be opened; InitError() says why.
  // Calling it again after success does nothing and returns true.
  bool Initialize();
  bool Initialized() const { return initialized_; }
  std::string InitError() const { return initError_; }

  // Constructs T(this); the first form becomes MainForm; then the form's OnCreate runs.
  // reference is set before OnCreate runs, so the handler may use it.
  template <class T>
  void CreateForm(T*& reference) {
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms");
    T* form = new T(this);
    reference = form;
    FormCreated(form);
  }

  // Shows the main form and runs the message loop until the application is terminated (the
  // main form closed); then destroys the forms, so OnDestroy runs before Run returns.
  void Run();
  // Dispatches every pending window event, then returns.
  void ProcessMessages();
  // Runs one round of the loop: dispatches one event, or else runs the idle handlers and, if
  // they leave Done true, waits for the next event.
  void HandleMessage();

  // The default handler for the exception being handled (call it from a catch block).
  void HandleException(TObject* Sender);
  void ShowException(const Exception& e);

  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  TForm* MainForm() const { return mainForm_; }

  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

 private:
  friend class TForm;
  friend class TApplicationEvents;
  void FormCreated(TForm* form);
  void ShowMessageText(const std::string& text);
  bool Idle();
  void Dispatch(const SDL_Event& event);
  TForm* FormOfWindow(std::uint32_t windowId) const;
  void DispatchGuarded(const SDL_Event& event);
  void Minimized();
  void Restored();

  std::string title_;
  std::string initError_;
  bool initialized_ = false;
  bool terminated_ = false;
  TForm* mainForm_ = nullptr;
  std::vector<TApplicationEvents*> events_;
};

// The application object; the program's one instance unless a caller points it elsewhere
// (tests give each case a fresh one).
extern TApplication* Application;
