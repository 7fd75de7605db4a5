// The forms stand-in on a real X server: SDL windows under Xvfb, keys sent through XTest,
// window properties and pixels read back from the server.
#include <gtest/gtest.h>
// After the test framework, whose templates Xlib's macros (None, Bool) would break.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/keysym.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/vcl/Forms.h"
#include "platform/vcl/sdl2/sdl2_window_system.h"
#include "platform/vcl/window_system.h"
#include "tests/platform/vcl/logged_component.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/x11/x_client.h"

using namespace std::chrono_literals;
using qmtest::WaitFor;
using qmtest::XClient;

namespace {

Window XWindowOf(TForm* form) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(reinterpret_cast<SDL_Window*>(form->Handle()), &info) != SDL_TRUE) return 0;
  return info.info.x11.window;
}

// Each case gets an application of its own, so no state leaks between cases.
class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Application;
    app_ = std::make_unique<TApplication>(nullptr);
    Application = app_.get();
    ASSERT_TRUE(app_->Initialize()) << app_->InitError();
    ASSERT_TRUE(x_.Open());
  }
  void TearDown() override {
    app_.reset();
    Application = saved_;
  }

  // Pumps the application's messages until cond holds.
  bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline = 10000ms) {
    return WaitFor(cond, [this] { app_->ProcessMessages(); }, deadline);
  }

  TForm* ShownForm(int left = 100, int top = 100, int width = 200, int height = 150) {
    auto* form = new TForm(app_.get());
    form->SetBorderStyle(bsNone);
    form->SetLeft(left);
    form->SetTop(top);
    form->SetClientWidth(width);
    form->SetClientHeight(height);
    form->Show();
    return form;
  }

  TApplication* saved_ = nullptr;
  std::unique_ptr<TApplication> app_;
  XClient x_;
};

// ---- without any display ----

TEST(NoDisplay, InitializeFailsWithAReasonAndExceptionsGoToStderr) {
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        TApplication app(nullptr);
        Application = &app;
        app.SetTitle("headless title");
        if (app.Initialize()) std::exit(3);
        if (app.InitError().empty()) std::exit(4);
        TForm* form = nullptr;
        app.CreateForm(form);
        if (form->Handle() != nullptr) std::exit(5);
        try {
          throw EInOutError(2, "File not found");
        } catch (...) {
          app.HandleException(form);
        }
        app.Run();  // returns at once: there is nothing to run on
        std::exit(app.MainForm() == nullptr ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "headless title: File not found");
}

TEST_F(Forms, ProcessMessagesDispatchesEveryPendingKeyToTheFocusedFormAndReturns) {
  TForm* other = ShownForm(400, 100);
  TForm* form = ShownForm(100, 100);
  ASSERT_TRUE(PumpUntil([&] { return form->Active() && !other->Active(); }));
  std::vector<WORD> keys;
  std::vector<WORD> otherKeys;
  form->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState) {
    EXPECT_EQ(sender, form);
    keys.push_back(key);
  };
  other->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { otherKeys.push_back(key); };
  const struct {
    TForm* target;
    SDL_Keycode sym;
  } pushed[] = {{form, SDLK_a}, {other, SDLK_b}, {form, SDLK_ESCAPE}, {form, SDLK_F5}, {other, SDLK_c},
                {form, SDLK_9}};
  for (const auto& p : pushed) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(p.target->Handle()));
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = p.sym;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  app_->ProcessMessages();
  EXPECT_EQ(keys, (std::vector<WORD>{'A', VK_ESCAPE, VK_F1 + 4, '9'}));
  EXPECT_TRUE(otherKeys.empty());
}

// ---- activation and keys ----

TEST_F(Forms, ShowActivatesTheFormAndAnotherFormTakesActivationAway) {
  int activated = 0;
  int deactivated = 0;
  auto* first = new TForm(app_.get());
  first->SetBorderStyle(bsNone);
  first->OnActivate = [&](TObject* sender) {
    EXPECT_EQ(sender, first);
    ++activated;
  };
  first->OnDeactivate = [&](TObject*) { ++deactivated; };
  EXPECT_FALSE(first->Active());
  first->Show();
  ASSERT_TRUE(PumpUntil([&] { return first->Active(); }));
  EXPECT_EQ(activated, 1);
  TForm* second = ShownForm(500, 300);
  ASSERT_TRUE(PumpUntil([&] { return second->Active() && !first->Active(); }));
  EXPECT_EQ(deactivated, 1);
  EXPECT_EQ(activated, 1);
}

// The window system tells of the focus only later, after a switch to full-screen much later;
// the form shown is active before Show returns.
TEST_F(Forms, AShownFormIsActiveAtOnce) {
  int activated = 0;
  auto* form = new TForm(app_.get());
  form->SetBorderStyle(bsNone);
  form->OnActivate = [&](TObject*) { ++activated; };
  form->Show();
  EXPECT_TRUE(form->Active());
  EXPECT_EQ(activated, 1);
  // The focus event that follows activates nothing a second time.
  auto* window = reinterpret_cast<SDL_Window*>(form->Handle());
  ASSERT_TRUE(PumpUntil([&] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0; }));
  app_->ProcessMessages();
  EXPECT_EQ(activated, 1);
}

struct KeyCase {
  unsigned long keysym;
  std::vector<unsigned long> modifiers;
  WORD key;
  TShiftState shift;
};

class Keys : public Forms, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, XKeyArrivesAsItsVirtualKeyCode) {
  const KeyCase& c = GetParam();
  TForm* form = ShownForm();
  ASSERT_TRUE(PumpUntil([&] { return form->Active(); }));
  std::vector<std::pair<WORD, TShiftState>> seen;
  form->OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) { seen.emplace_back(key, shift); };
  x_.Tap(c.keysym, c.modifiers);
  // Modifiers arrive as keys of their own first; the case's key is the last one down.
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == c.modifiers.size() + 1; }, 5000ms));
  app_->ProcessMessages();
  ASSERT_EQ(seen.size(), c.modifiers.size() + 1);
  EXPECT_EQ(seen.back().first, c.key);
  EXPECT_EQ(seen.back().second, c.shift);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Keys,
    ::testing::Values(KeyCase{XK_Escape, {}, 27, 0}, KeyCase{XK_Return, {}, VK_RETURN, 0},
                      KeyCase{XK_KP_Enter, {}, VK_RETURN, 0}, KeyCase{XK_space, {}, VK_SPACE, 0},
                      KeyCase{XK_a, {}, 'A', 0}, KeyCase{XK_z, {}, 'Z', 0}, KeyCase{XK_0, {}, '0', 0},
                      KeyCase{XK_7, {}, '7', 0}, KeyCase{XK_F1, {}, VK_F1, 0}, KeyCase{XK_F12, {}, VK_F12, 0},
                      KeyCase{XK_Left, {}, VK_LEFT, 0}, KeyCase{XK_Up, {}, VK_UP, 0},
                      KeyCase{XK_Right, {}, VK_RIGHT, 0}, KeyCase{XK_Down, {}, VK_DOWN, 0},
                      KeyCase{XK_Tab, {}, VK_TAB, 0}, KeyCase{XK_BackSpace, {}, VK_BACK, 0},
                      KeyCase{XK_Home, {}, VK_HOME, 0}, KeyCase{XK_End, {}, VK_END, 0},
                      KeyCase{XK_Prior, {}, VK_PRIOR, 0}, KeyCase{XK_Next, {}, VK_NEXT, 0},
                      KeyCase{XK_Insert, {}, VK_INSERT, 0}, KeyCase{XK_Delete, {}, VK_DELETE, 0},
                      KeyCase{XK_minus, {}, VK_OEM_MINUS, 0}, KeyCase{XK_Shift_L, {}, VK_SHIFT, ssShift},
                      KeyCase{XK_a, {XK_Shift_L}, 'A', ssShift}, KeyCase{XK_c, {XK_Control_L}, 'C', ssCtrl},
                      KeyCase{XK_x, {XK_Alt_L}, 'X', ssAlt},
                      KeyCase{XK_Escape, {XK_Control_L, XK_Shift_L}, 27, ssCtrl | ssShift}));

// ---- minimise and restore ----

TEST_F(Forms, IconifyAndRestoreReachEveryApplicationEventsComponent) {
  if (!x_.HasWindowManager()) GTEST_SKIP() << "iconifying needs a window manager";
  TForm* form = nullptr;
  app_->CreateForm(form);
  form->SetBorderStyle(bsSingle);
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  int minimized[2] = {0, 0};
  int restored[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    auto* events = new TApplicationEvents(form);
    events->OnMinimize = [&, i](TObject*) { ++minimized[i]; };
    events->OnRestore = [&, i](TObject*) { ++restored[i]; };
  }
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return form->Active(); }));
  const Window window = XWindowOf(form);
  x_.Iconify(window);
  ASSERT_TRUE(PumpUntil([&] { return minimized[1] == 1; }));
  EXPECT_EQ(minimized[0], 1);
  EXPECT_EQ(restored[0] + restored[1], 0);
  EXPECT_EQ(form->WindowState(), wsMinimized);
  x_.Activate(window);
  ASSERT_TRUE(PumpUntil([&] { return restored[0] == 1 && restored[1] == 1; }));
  EXPECT_EQ(minimized[0], 1);
  EXPECT_EQ(form->WindowState(), wsNormal);
}

// ---- closing ----



enum class CloseBy { IdleHandlerClose, EscapeKey, WindowManager, Sigterm };

class Closing : public Forms, public ::testing::WithParamInterface<CloseBy> {};

class FormWithLog : public TForm {
 public:
  explicit FormWithLog(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsSingle);
    SetClientWidth(240);
    SetClientHeight(160);
    // Members of the derived form must still be there when OnDestroy runs.
    OnDestroy = [this](TObject*) { log->push_back("OnDestroy " + name); };
  }
  std::string name = "form";
  std::vector<std::string>* log = nullptr;
};

TEST_P(Closing, RunEndsAndTheFormIsDestroyedBeforeItsComponents) {
  const CloseBy how = GetParam();
  if ((how == CloseBy::WindowManager) && !x_.HasWindowManager()) GTEST_SKIP() << "needs a window manager";
  std::vector<std::string> log;
  FormWithLog* form = nullptr;
  app_->CreateForm(form);
  form->log = &log;
  new Logged(form, "component", &log);
  auto* events = new TApplicationEvents(form);
  std::atomic<bool> active{false};
  std::atomic<bool> timedOut{false};
  form->OnActivate = [&](TObject*) { active = true; };
  form->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState) {
    if (key == VK_ESCAPE) static_cast<TForm*>(sender)->Close();
  };
  events->OnIdle = [&](TObject*, bool&) {
    if (timedOut || (how == CloseBy::IdleHandlerClose && active)) form->Close();
  };
  const Window window = XWindowOf(form);
  std::thread driver([&] {
    // The signal must reach the thread that waits in the loop, as it does in a one-thread program.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    XClient x;
    const bool up = WaitFor([&] { return active.load(); }, nullptr, 10000ms);
    if (up) {
      switch (how) {
        case CloseBy::IdleHandlerClose: break;
        case CloseBy::EscapeKey: x.Tap(XK_Escape); break;
        case CloseBy::WindowManager: x.RequestClose(window); break;
        case CloseBy::Sigterm: kill(getpid(), SIGTERM); break;
      }
    }
    WaitFor([&] { return log.size() >= 2; }, nullptr, 10000ms);
    if (log.size() < 2) {
      timedOut = true;
      SDL_Event user{};
      user.type = SDL_USEREVENT;
      SDL_PushEvent(&user);
    }
  });
  app_->Run();
  driver.join();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(app_->Terminated());
  EXPECT_EQ(app_->MainForm(), nullptr);
  EXPECT_EQ(app_->ComponentCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"OnDestroy form", "component"}));
  EXPECT_FALSE(x_.Exists(window));
}

INSTANTIATE_TEST_SUITE_P(Cases, Closing,
                         ::testing::Values(CloseBy::IdleHandlerClose, CloseBy::EscapeKey, CloseBy::WindowManager,
                                           CloseBy::Sigterm));

TEST_F(Forms, ClosingAFormThatIsNotTheMainFormHidesItAndRunGoesOn) {
  TForm* main = nullptr;
  app_->CreateForm(main);
  TForm* second = ShownForm();
  ASSERT_TRUE(PumpUntil([&] { return x_.Viewable(XWindowOf(second)); }));
  second->Close();
  EXPECT_FALSE(app_->Terminated());
  ASSERT_TRUE(PumpUntil([&] { return !x_.Viewable(XWindowOf(second)); }));
  EXPECT_FALSE(second->Visible());
}

TEST_F(Forms, WindowManagerClosingASecondaryFormHidesItAndTheApplicationRuns) {
  if (!x_.HasWindowManager()) GTEST_SKIP() << "needs a window manager";
  TForm* main = nullptr;
  app_->CreateForm(main);
  TForm* second = ShownForm();
  const Window window = XWindowOf(second);
  ASSERT_TRUE(PumpUntil([&] { return second->Active(); }));
  x_.RequestClose(window);
  ASSERT_TRUE(PumpUntil([&] { return !second->Visible(); }));
  // A key that arrives after the close request shows that nothing ended the application since.
  bool keySeen = false;
  main->OnKeyDown = [&](TObject*, WORD&, TShiftState) { keySeen = true; };
  main->Show();
  ASSERT_TRUE(PumpUntil([&] { return main->Active(); }));
  x_.Tap(XK_space);
  ASSERT_TRUE(PumpUntil([&] { return keySeen; }));
  EXPECT_FALSE(app_->Terminated());
}

class SelfReferencingForm;
SelfReferencingForm* createdReference = nullptr;

class SelfReferencingForm : public TForm {
 public:
  explicit SelfReferencingForm(TComponent* owner) : TForm(owner) {
    OnCreate = [this](TObject* sender) {
      referenceWasSet = createdReference == this && sender == this;
      mainFormWas = Application->MainForm();
    };
  }
  bool referenceWasSet = false;
  TForm* mainFormWas = nullptr;
};

TEST_F(Forms, CreateFormSetsTheReferenceAndTheMainFormBeforeOnCreate) {
  SelfReferencingForm* first = nullptr;
  app_->CreateForm(createdReference);
  first = createdReference;
  EXPECT_TRUE(first->referenceWasSet);
  EXPECT_EQ(first->mainFormWas, first);
  EXPECT_TRUE(first->HandleAllocated());
  EXPECT_FALSE(first->Visible());
  app_->CreateForm(createdReference);
  auto* second = createdReference;
  EXPECT_TRUE(second->referenceWasSet);
  EXPECT_EQ(app_->MainForm(), first);
  createdReference = nullptr;
}

// ---- caption and window properties ----

TEST_F(Forms, CaptionIsTheXWindowName) {
  const struct {
    std::string caption;
    bool latin1;
  } cases[] = {{"Plain_caption", true}, {"Rate =  60.04", true}, {"", true}, {"Bildrate \xE2\x80\x93 \xC3\xBC", false}};
  for (bool beforeHandle : {true, false}) {
    for (const auto& c : cases) {
      auto* form = new TForm(app_.get());
      if (beforeHandle) form->SetCaption(c.caption);
      form->Show();
      if (!beforeHandle) form->SetCaption(c.caption);
      EXPECT_EQ(form->Caption(), c.caption);
      const Window window = XWindowOf(form);
      EXPECT_TRUE(PumpUntil([&] { return x_.NetWmName(window) == c.caption; }, 5000ms))
          << "_NET_WM_NAME " << x_.NetWmName(window) << " for " << c.caption;
      if (c.latin1) {
        EXPECT_EQ(x_.WmName(window), c.caption);
      }
      form->Free();
    }
  }
}

// Window managers destroy their frame windows at any moment; a request about one that SDL has in
// flight then answers BadWindow, and Xlib's default handler would end the program.
TEST_F(Forms, RequestAboutAVanishedWindowDoesNotEndTheProgram) {
  auto* form = ShownForm();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_EQ(SDL_GetWindowWMInfo(reinterpret_cast<SDL_Window*>(form->Handle()), &info), SDL_TRUE);
  ::Display* display = info.info.x11.display;
  const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, gone);
  XWindowAttributes attributes;
  EXPECT_EQ(XGetWindowAttributes(display, gone, &attributes), 0);
  XSync(display, False);
  form->SetCaption("still here");
  EXPECT_TRUE(PumpUntil([&] { return x_.NetWmName(XWindowOf(form)) == "still here"; }, 5000ms));
  form->Free();
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(Forms, BorderStyleStayOnTopAndMaximizedReachTheWindow) {
  const bool wm = x_.HasWindowManager();
  const struct {
    TBorderStyle border;
    TFormStyle style;
    TWindowState state;
  } cases[] = {{bsNone, fsNormal, wsNormal},
               {bsSingle, fsStayOnTop, wsNormal},
               {bsSizeable, fsNormal, wsMaximized},
               {bsNone, fsStayOnTop, wsMaximized}};
  for (const auto& c : cases) {
    auto* form = new TForm(app_.get());
    form->SetBorderStyle(c.border);
    form->SetFormStyle(c.style);
    form->SetWindowState(c.state);
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    form->Show();
    const Window window = XWindowOf(form);
    ASSERT_TRUE(PumpUntil([&] { return x_.Viewable(window); }));
    if (wm) {
      // Decorations are a request to the window manager; without one SDL does not make it.
      const long decorations = x_.MotifDecorations(window);
      EXPECT_EQ(decorations == 0, c.border == bsNone) << decorations;
      EXPECT_TRUE(PumpUntil(
          [&] {
            const auto state = x_.NetWmState(window);
            const bool above = Has(state, "_NET_WM_STATE_ABOVE");
            const bool maximized =
                Has(state, "_NET_WM_STATE_MAXIMIZED_VERT") && Has(state, "_NET_WM_STATE_MAXIMIZED_HORZ");
            return above == (c.style == fsStayOnTop) && maximized == (c.state == wsMaximized);
          },
          5000ms))
          << "border " << c.border << " style " << c.style << " state " << c.state;
      if (c.state == wsMaximized) {
        EXPECT_TRUE(PumpUntil([&] { return form->WindowState() == wsMaximized; }, 5000ms));
      }
    }
    form->Free();
  }
}

TEST_F(Forms, DesktopCentreAndBoundsPlaceTheWindow) {
  const int screenWidth = x_.Width();
  const int screenHeight = x_.Height();
  auto* form = new TForm(app_.get());
  form->SetBorderStyle(bsNone);
  form->SetPosition(poDesktopCenter);
  form->SetLeft(733);
  form->SetTop(600);
  form->Handle();
  // The size may change after the window exists; centring goes by the size at showing.
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  form->Show();
  const Window window = XWindowOf(form);
  int x = 0, y = 0, w = 0, h = 0;
  const int wantX = (screenWidth - 300) / 2;
  const int wantY = (screenHeight - 200) / 2;
  EXPECT_TRUE(PumpUntil([&] { return x_.Geometry(window, &x, &y, &w, &h) && x == wantX && y == wantY && w == 300 && h == 200; },
                        5000ms))
      << x << "," << y << " " << w << "x" << h;

  const struct {
    int left, top, width, height;
  } moves[] = {{0, 0, 320, 240}, {50, 70, 123, 45}, {10, 20, 640, 480}};
  for (const auto& m : moves) {
    form->SetLeft(m.left);
    form->SetTop(m.top);
    form->SetWidth(m.width);
    form->SetHeight(m.height);
    EXPECT_TRUE(PumpUntil(
        [&] {
          return x_.Geometry(window, &x, &y, &w, &h) && x == m.left && y == m.top && w == m.width && h == m.height;
        },
        5000ms))
        << x << "," << y << " " << w << "x" << h << " for " << m.left << "," << m.top;
    EXPECT_TRUE(PumpUntil([&] { return form->Left() == m.left && form->Top() == m.top; }, 5000ms));
    EXPECT_EQ(form->Width(), m.width);
    EXPECT_EQ(form->ClientHeight(), m.height);
  }
}

// ---- painting ----

TEST_F(Forms, FormPaintsItsColour) {
  const struct {
    TColor colour;
    std::uint32_t rgb;
  } cases[] = {{clBtnFace, 0xF0F0F0}, {clRed, 0xFF0000}, {clBlue, 0x0000FF}, {0x00336699, 0x996633},
               {clInfoBk, 0xFFFFE1}};
  TForm* form = ShownForm(120, 80, 160, 120);
  const Window window = XWindowOf(form);
  ASSERT_TRUE(PumpUntil([&] { return x_.Viewable(window); }));
  for (const auto& c : cases) {
    form->SetColor(c.colour);
    for (const std::pair<int, int>& at : {std::pair{0, 0}, std::pair{80, 60}, std::pair{159, 119}}) {
      const int px = 120 + at.first;
      const int py = 80 + at.second;
      EXPECT_TRUE(PumpUntil([&] { return x_.RootPixel(px, py) == c.rgb; }, 5000ms))
          << std::hex << x_.RootPixel(px, py) << " wanted " << c.rgb;
    }
  }
}

TEST_F(Forms, FormLeavesAWindowWithARendererToTheRenderer) {
  TForm* form = ShownForm(120, 80, 160, 120);
  const Window window = XWindowOf(form);
  ASSERT_TRUE(PumpUntil([&] { return form->Active() && x_.RootPixel(200, 140) == 0xF0F0F0; }));
  auto* sdlWindow = reinterpret_cast<SDL_Window*>(form->Handle());
  SDL_Renderer* renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  SDL_SetRenderDrawColor(renderer, 0, 0xC0, 0, 0xFF);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  ASSERT_TRUE(PumpUntil([&] { return x_.RootPixel(200, 140) == 0x00C000; }));
  form->SetColor(clRed);
  x_.ExposeAll(window);
  // The key comes after the exposure in the queue, so once it is seen the exposure was handled.
  bool keySeen = false;
  form->OnKeyDown = [&](TObject*, WORD&, TShiftState) { keySeen = true; };
  x_.Tap(XK_space);
  ASSERT_TRUE(PumpUntil([&] { return keySeen; }));
  EXPECT_EQ(x_.RootPixel(200, 140), 0x00C000u);
  SDL_DestroyRenderer(renderer);
}

// ---- exceptions ----

struct ThrowCase {
  std::function<void()> raise;
  std::string message;
};

class ThrowingForm : public TForm {
 public:
  ThrowingForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsNone);
    SetClientWidth(200);
    SetClientHeight(100);
    OnCreate = [this](TObject*) {
      startedCreate = true;
      if (raise) raise();
      finishedCreate = true;
    };
  }
  static inline std::function<void()> raise;
  bool startedCreate = false;
  bool finishedCreate = false;
};

class CreateException : public Forms, public ::testing::WithParamInterface<int> {};

// The test process waits for the process SDL forked for its box; one that never shows the box or
// never ends would hold it for good. So it is ended, and where it was stuck is written out.
void EndTheBoxProcesses() {
  const pid_t tester = getppid();
  std::ifstream children("/proc/" + std::to_string(tester) + "/task/" + std::to_string(tester) + "/children");
  pid_t child = 0;
  while (children >> child) {
    if (child == getpid()) continue;
    std::ifstream wchan("/proc/" + std::to_string(child) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    std::fprintf(stderr, "the box's process %d was waiting in %s; ended\n", static_cast<int>(child), where.c_str());
    kill(child, SIGKILL);
  }
}

// Finds the message box by its title and presses Return in it until it is gone; a box that never
// answers is closed from the server side, so a case fails instead of hanging. Exit status 0:
// answered; 1: no box; 2: had to be killed.
int AnswerMessageBox(const std::string& title) {
  XClient x;
  Window box = 0;
  WaitFor([&] { return (box = x.FindViewableByName(title)) != 0; }, nullptr, 15000ms);
  if (box == 0) {
    EndTheBoxProcesses();
    return 1;
  }
  auto lastTap = std::chrono::steady_clock::now() - 1s;
  const bool gone = WaitFor([&] { return !x.Viewable(box); },
                            [&] {
                              if (std::chrono::steady_clock::now() - lastTap < 250ms) return;
                              lastTap = std::chrono::steady_clock::now();
                              x.SetFocus(box);
                              x.Tap(XK_Return);
                            },
                            10000ms);
  if (gone) return 0;
  x.KillClientOf(box);
  EndTheBoxProcesses();
  return 2;
}

// SDL shows the box from a forked child, and a fork while another thread of this process is inside
// Xlib would leave the child stuck on Xlib's lock; so the answer comes from another process.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(const std::string& title) {
    qmtest::RunOptions options;
    options.arguments = {"/proc/self/exe", "--answer-message-box", title};
    child_ = qmtest::Spawn(options);
  }
  // The answerer's exit status, -1 where it could not be run or did not end in time.
  int Wait() {
    if (waited_) return status_;
    waited_ = true;
    const qmtest::RunOutcome outcome = qmtest::Collect(child_, 60s);
    status_ = outcome.started && outcome.exited && !outcome.timedOut ? outcome.status : -1;
    err_ = outcome.err;
    return status_;
  }
  const std::string& Err() const { return err_; }
  ~BoxAnswerer() { Wait(); }

 private:
  qmtest::Child child_;
  bool waited_ = false;
  int status_ = -1;
  std::string err_;
};

TEST_P(CreateException, GoesToTheHandlerWhoseBoxClosesOnReturnAndTheFormStillOpens) {
  const ThrowCase cases[] = {
      {[] { throw EInOutError(2, "File not found"); }, "File not found"},
      {[] { throw Exception("Line one\nline two"); }, "Line one line two"},
      {[] { throw std::runtime_error("not a framework exception"); }, "not a framework exception"},
  };
  const ThrowCase& c = cases[GetParam()];
  const std::string title = "Forms test " + std::to_string(GetParam());
  app_->SetTitle(title);
  ThrowingForm::raise = c.raise;
  BoxAnswerer answerer(title);
  ::testing::internal::CaptureStderr();
  ThrowingForm* form = nullptr;
  app_->CreateForm(form);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ThrowingForm::raise = nullptr;
  EXPECT_EQ(answerer.Wait(), 0) << "1: no window titled " << title << "; 2: it did not close on Return\n" << answerer.Err();
  EXPECT_EQ(err, title + ": " + c.message + "\n");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->startedCreate);
  EXPECT_FALSE(form->finishedCreate);
  EXPECT_EQ(app_->MainForm(), form);
  form->Show();
  EXPECT_TRUE(PumpUntil([&] { return form->Active() && x_.Viewable(XWindowOf(form)); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateException, ::testing::Values(0, 1, 2));

TEST_F(Forms, ExceptionInAnEventHandlerDuringRunIsShownAndTheLoopGoesOn) {
  const std::string title = "Forms test run";
  app_->SetTitle(title);
  TForm* form = nullptr;
  app_->CreateForm(form);
  form->SetBorderStyle(bsNone);
  auto* events = new TApplicationEvents(form);
  int idleCalls = 0;
  events->OnIdle = [&](TObject*, bool& Done) {
    Done = false;
    ++idleCalls;
    if (idleCalls == 1) throw EInOutError(5, "Access denied");
    if (idleCalls == 2) form->Close();
  };
  BoxAnswerer answerer(title);
  ::testing::internal::CaptureStderr();
  app_->Run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answerer.Wait(), 0) << answerer.Err();
  EXPECT_EQ(idleCalls, 2);
  EXPECT_EQ(err, title + ": Access denied\n");
}

}  // namespace

int main(int argc, char** argv) {
  XClient::InitThreads();
  if (argc == 3 && std::string(argv[1]) == "--answer-message-box") return AnswerMessageBox(argv[2]);
  vcl::SetWindowSystemFactory(vcl::CreateSdl2WindowSystem);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  return RUN_ALL_TESTS();
}
