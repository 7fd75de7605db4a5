// The platform-free rules of the forms stand-in, on the headless window system: ownership,
// colours, fonts, the idle loop, where keys go, the message box and the end of the loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/headless/headless_window_system.h"
#include "tests/platform/vcl/logged_component.h"

namespace {

using vcl::EventKind;
using vcl::WindowEvent;

// ---- ownership, colours and fonts: no window needed ----


TEST(Components, OwnerDestroysItsComponentsLastCreatedFirst) {
  std::vector<std::string> log;
  auto* owner = new Logged(nullptr, "owner", &log);
  new Logged(owner, "a", &log);
  auto* b = new Logged(owner, "b", &log);
  new Logged(b, "b.child", &log);
  new Logged(owner, "c", &log);
  ASSERT_EQ(owner->ComponentCount(), 3);
  owner->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "c", "b", "b.child", "a"}));
}

TEST(Components, FreedComponentLeavesItsOwner) {
  std::vector<std::string> log;
  Logged owner(nullptr, "owner", &log);
  auto* a = new Logged(&owner, "a", &log);
  new Logged(&owner, "b", &log);
  a->Free();
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0)->Owner(), &owner);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST(Colours, ColorToRgbResolvesSystemColoursAndKeepsPlainOnes) {
  struct Case {
    TColor colour;
    TColor rgb;  // 0x00BBGGRR
  } const cases[] = {
      {clBtnFace, 0xF0F0F0}, {clWindow, 0xFFFFFF},  {clWindowText, 0x000000},  {clHighlight, 0xD77800},
      {clInfoBk, 0xE1FFFF},  {clRed, 0x0000FF},     {clBlue, 0xFF0000},        {0x00336699, 0x00336699},
      {clNavy, 0x800000},    {0x02112233, 0x112233}, {clSystemColor | 200, clBlack},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorToRGB(c.colour), c.rgb) << std::hex << c.colour;
  }
}

TEST(Fonts, SizeAndHeightConvertAtNinetySixPixelsPerInch) {
  struct Case {
    int height;
    int size;
  } const cases[] = {{-11, 8}, {-13, 10}, {-16, 12}, {-8, 6}, {11, -8}};
  for (const Case& c : cases) {
    TFont font;
    font.SetHeight(c.height);
    EXPECT_EQ(font.Size(), c.size) << c.height;
  }
  TFont font;
  EXPECT_EQ(font.Name(), "MS Sans Serif");
  font.SetSize(12);
  EXPECT_EQ(font.Height(), -16);
}

// ---- on the headless window system ----

class HeadlessForms : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Application;
    windows_ = std::make_shared<vcl::HeadlessWindowState>();
    app_ = std::make_unique<TApplication>(nullptr, std::make_unique<vcl::HeadlessWindowSystem>(windows_));
    Application = app_.get();
    ASSERT_TRUE(app_->Initialize()) << app_->InitError();
  }
  void TearDown() override {
    app_.reset();
    Application = saved_;
  }

  vcl::WindowId WindowOf(TForm* form) const {
    return static_cast<vcl::WindowId>(reinterpret_cast<std::uintptr_t>(form->Handle()));
  }

  static WindowEvent Key(vcl::WindowId window, WORD key) {
    WindowEvent event{EventKind::KeyDown, window};
    event.key = key;
    return event;
  }

  TApplication* saved_ = nullptr;
  std::shared_ptr<vcl::HeadlessWindowState> windows_;
  std::unique_ptr<TApplication> app_;
};

TEST_F(HeadlessForms, InitializeFailsWithTheWindowSystemsReason) {
  auto windows = std::make_shared<vcl::HeadlessWindowState>();
  windows->openError = "cannot open the X11 display :9";
  TApplication app(nullptr, std::make_unique<vcl::HeadlessWindowSystem>(windows));
  EXPECT_FALSE(app.Initialize());
  EXPECT_EQ(app.InitError(), "cannot open the X11 display :9");
  EXPECT_FALSE(app.Initialized());
}

// This program links no default window system, as the render tool does: an application given
// none says so instead of reaching for a display; one chosen by the factory is used.
TEST(Application, WithoutAChosenWindowSystemInitializeSaysSo) {
  TApplication bare(nullptr);
  EXPECT_FALSE(bare.Initialize());
  EXPECT_EQ(bare.InitError(), "no window system was chosen");

  auto windows = std::make_shared<vcl::HeadlessWindowState>();
  windows->openError = "the factory's";
  vcl::SetWindowSystemFactory([windows] { return std::make_unique<vcl::HeadlessWindowSystem>(windows); });
  TApplication chosen(nullptr);
  EXPECT_FALSE(chosen.Initialize());
  EXPECT_EQ(chosen.InitError(), "the factory's");
  vcl::SetWindowSystemFactory(nullptr);
}

struct IdleCase {
  std::vector<bool> done;  // what each TApplicationEvents' handler leaves in Done
  bool waits;
};

class IdleLoop : public HeadlessForms, public ::testing::WithParamInterface<IdleCase> {};

// Done true from every handler: each idle pass is followed by a wait for the next message.
// Done false from any handler: the loop goes round without waiting.
TEST_P(IdleLoop, DoneDecidesBetweenWaitingAndGoingRound) {
  const IdleCase& param = GetParam();
  TForm* form = nullptr;
  app_->CreateForm(form);
  int passes = 0;
  for (std::size_t i = 0; i < param.done.size(); ++i) {
    auto* events = new TApplicationEvents(form);
    const bool done = param.done[i];
    events->OnIdle = [&, i, done](TObject*, bool& Done) {
      if (i == 0) {
        EXPECT_TRUE(Done) << "each pass starts with Done true";
      }
      if (i == 0 && ++passes == 10) form->Close();
      if (!done) Done = false;
    };
  }
  // A waiting loop gets a message each time, so that it goes on.
  windows_->onWait = [&] { windows_->Push({EventKind::Other}); };
  app_->Run();
  EXPECT_EQ(passes, 10);
  EXPECT_EQ(windows_->waits, param.waits ? 9u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, IdleLoop,
                         ::testing::Values(IdleCase{{true}, true}, IdleCase{{false}, false},
                                           IdleCase{{true, true}, true}, IdleCase{{true, false}, false},
                                           IdleCase{{false, true}, false}));

TEST_F(HeadlessForms, KeysGoToTheActiveFormTheyWereTypedInto) {
  TForm* main = nullptr;
  app_->CreateForm(main);
  auto* other = new TForm(app_.get());
  main->Show();
  other->Show();
  app_->ProcessMessages();
  ASSERT_TRUE(other->Active());
  ASSERT_FALSE(main->Active());
  std::vector<WORD> mainKeys, otherKeys;
  main->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState) {
    EXPECT_EQ(sender, main);
    mainKeys.push_back(key);
  };
  other->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { otherKeys.push_back(key); };
  windows_->Push(Key(WindowOf(other), 'A'));
  windows_->Push(Key(WindowOf(main), 'B'));  // not active: a stale key
  windows_->Push(Key(0, 'C'));               // no window named: the active form's
  app_->ProcessMessages();
  EXPECT_EQ(otherKeys, (std::vector<WORD>{'A', 'C'}));
  EXPECT_TRUE(mainKeys.empty());
}

TEST_F(HeadlessForms, ADropGoesToTheFormOfItsWindowWithItsFilesInOrder) {
  TForm* main = nullptr;
  app_->CreateForm(main);
  auto* other = new TForm(app_.get());
  main->Show();
  other->Show();
  struct Drop {
    TObject* sender;
    std::vector<std::string> files;
    int ignored;
  };
  std::vector<Drop> drops;
  main->OnDropFiles = [&](TObject* sender, const std::vector<std::string>& files, int ignored) {
    drops.push_back({sender, files, ignored});
  };
  WindowEvent drop{EventKind::FilesDropped, WindowOf(main)};
  drop.files = {"/b/2.scr", "/a/1.img"};
  drop.ignored = 1;
  windows_->Push(drop);
  drop.window = WindowOf(other);  // a form without a handler takes no drop
  windows_->Push(drop);
  app_->ProcessMessages();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].sender, main);
  EXPECT_EQ(drops[0].files, (std::vector<std::string>{"/b/2.scr", "/a/1.img"}));
  EXPECT_EQ(drops[0].ignored, 1);
}

TEST_F(HeadlessForms, TheIconReachesTheWindowWhenMadeAndWhenChanged) {
  TForm form(app_.get());
  const vcl::WindowIcon first{2, {0xFF000000, 0xFFFFFFFF, 0x00000000, 0xFF123456}};
  form.SetIcon(first);
  const vcl::HeadlessWindow* window = windows_->Find(WindowOf(&form));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->icon, first);
  const vcl::WindowIcon second{1, {0xFFABCDEF}};
  form.SetIcon(second);
  EXPECT_EQ(windows_->Find(WindowOf(&form))->icon, second);
  EXPECT_EQ(form.Icon(), second);
}

// After a restore the window system may hand out the first key before it says which window has
// the focus; it was typed into the viewer all the same.
TEST_F(HeadlessForms, KeyWithoutAWindowBeforeTheFocusReachesTheMainForm) {
  TForm* form = nullptr;
  app_->CreateForm(form);
  form->Show();
  app_->ProcessMessages();
  std::vector<WORD> keys;
  form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  form->SetWindowState(wsMinimized);
  app_->ProcessMessages();
  ASSERT_FALSE(form->Active());
  windows_->Push({EventKind::Restored, WindowOf(form)});
  windows_->Push(Key(0, VK_ESCAPE));
  windows_->Push({EventKind::FocusGained, WindowOf(form)});
  app_->ProcessMessages();
  EXPECT_EQ(keys, (std::vector<WORD>{VK_ESCAPE}));
  EXPECT_TRUE(form->Active());
}

TEST_F(HeadlessForms, ExceptionTextGoesToStderrAndABoxAboveTheMainWindow) {
  app_->SetTitle("Headless title");
  TForm* form = nullptr;
  app_->CreateForm(form);
  ::testing::internal::CaptureStderr();
  try {
    throw EInOutError(2, "File not found: a\nb");
  } catch (...) {
    app_->HandleException(form);
  }
  try {
    throw std::runtime_error("plain");
  } catch (...) {
    app_->HandleException(form);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Headless title: File not found: a b\nHeadless title: plain\n");
  ASSERT_EQ(windows_->boxes.size(), 2u);
  EXPECT_EQ(windows_->boxes[0].title, "Headless title");
  EXPECT_EQ(windows_->boxes[0].text, "File not found: a\nb");
  // Not yet shown, the main form's window is still the box's parent: a full-screen window may
  // already cover the display.
  EXPECT_EQ(windows_->boxes[0].parent, WindowOf(form));
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(windows_->boxes[1].text, "plain");
}

TEST_F(HeadlessForms, QuitClosesTheMainFormAndKeepsTheSignal) {
  TForm* form = nullptr;
  app_->CreateForm(form);
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  auto* events = new TApplicationEvents(form);
  events->OnIdle = [&](TObject*, bool& Done) {
    Done = false;
    WindowEvent quit{EventKind::Quit};
    quit.signal = 15;
    windows_->Push(quit);
    WindowEvent again{EventKind::Quit};
    again.signal = 1;
    windows_->Push(again);
  };
  app_->Run();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(app_->Terminated());
  EXPECT_EQ(app_->QuitSignal(), 15) << "the first signal is the one raised again";
}

TEST_F(HeadlessForms, FormPropertiesReachTheWindowAndComeBack) {
  auto* form = new TForm(app_.get());
  form->SetCaption("Caption");
  form->SetBorderStyle(bsNone);
  form->SetFormStyle(fsStayOnTop);
  form->SetPosition(poDesktopCenter);
  form->SetClientWidth(200);
  form->SetClientHeight(100);
  const vcl::WindowId id = WindowOf(form);
  const vcl::HeadlessWindow* window = windows_->Find(id);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->caption, "Caption");
  EXPECT_FALSE(window->bordered);
  EXPECT_TRUE(window->alwaysOnTop);
  EXPECT_TRUE(window->desc.centred);
  EXPECT_EQ(form->Left(), (1024 - 200) / 2);
  form->SetLeft(0);
  form->SetTop(0);
  form->SetWidth(640);
  form->SetHeight(480);
  EXPECT_EQ(window->position.x, 0);
  EXPECT_EQ(window->size.x, 640);
  EXPECT_EQ(form->Height(), 480);
  form->SetColor(clRed);
  app_->ProcessMessages();
  EXPECT_EQ(window->fills, 0) << "a hidden form paints nothing";
  form->Show();
  app_->ProcessMessages();
  EXPECT_EQ(window->painted, 0x0000FF);
  EXPECT_EQ(form->Left(), (1024 - 640) / 2) << "centred as it is first shown";
  form->Free();
  EXPECT_EQ(windows_->Find(id), nullptr) << "the window goes with its form";
}

TEST_F(HeadlessForms, SetBoundsIsTheFourPropertiesInOneRequest) {
  auto* form = new TForm(app_.get());
  form->SetBorderStyle(bsNone);
  form->SetBounds(10, 20, 300, 200);  // before the window: kept for its creation
  vcl::HeadlessWindow* window = windows_->Find(WindowOf(form));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->desc.left, 10);
  EXPECT_EQ(window->desc.top, 20);
  EXPECT_EQ(window->desc.width, 300);
  EXPECT_EQ(window->desc.height, 200);
  EXPECT_EQ(window->geometryRequests, 0);
  form->SetBounds(0, 0, 640, 480);
  EXPECT_EQ(window->geometryRequests, 1);
  EXPECT_EQ(window->position.x, 0);
  EXPECT_EQ(window->position.y, 0);
  EXPECT_EQ(window->size.x, 640);
  EXPECT_EQ(window->size.y, 480);
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Width(), 640);
  EXPECT_EQ(form->Height(), 480);
  form->Free();
}

// Showing, a new colour and the window system's exposures all ask for a paint; the form paints
// once they are all in, when no event is left, and before the idle handlers run.
TEST_F(HeadlessForms, PaintsOnceWhenNoEventIsLeft) {
  auto* form = new TForm(app_.get());
  form->SetColor(clRed);
  form->Show();
  vcl::HeadlessWindow* window = windows_->Find(WindowOf(form));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->fills, 0) << "nothing is painted while events may still come";
  form->SetColor(clBlue);
  windows_->Push({EventKind::Paint, WindowOf(form)});
  windows_->Push({EventKind::Paint, WindowOf(form)});
  TApplicationEvents events(app_.get());
  int fillsAtIdle = -1;
  events.OnIdle = [&](TObject*, bool& done) {
    fillsAtIdle = window->fills;
    done = false;
  };
  for (int round = 0; round < 20 && fillsAtIdle < 0; ++round) app_->HandleMessage();
  EXPECT_EQ(fillsAtIdle, 1);
  EXPECT_EQ(window->painted, 0xFF0000);
  app_->ProcessMessages();
  EXPECT_EQ(window->fills, 1) << "nothing more asked for a paint";
  form->Free();
}

TEST_F(HeadlessForms, AFormLeavesAWindowThatARendererOwnsAlone) {
  auto* form = new TForm(app_.get());
  form->Show();
  app_->ProcessMessages();
  vcl::HeadlessWindow* window = windows_->Find(WindowOf(form));
  ASSERT_NE(window, nullptr);
  const int fills = window->fills;
  EXPECT_EQ(fills, 1);
  window->rendererOwned = true;
  form->SetColor(clBlue);
  app_->ProcessMessages();
  EXPECT_EQ(window->fills, fills);
  form->Free();
}

}  // namespace
