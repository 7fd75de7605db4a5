// The answer to SDL's full-screen request on an X server no window manager runs on: the window
// is placed over the whole mode at once, as a manager would place it, and only there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/x11/fullscreen_answer.h"
#include "tests/support/wait/wait_for.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using x11::FullscreenAnswer;

class FullscreenAnswerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-xvfb (no --wm)";
    // The program's connection and its mapped window, as SDL has them; the test looks on from
    // a connection of its own.
    client_ = XOpenDisplay(nullptr);
    ASSERT_NE(client_, nullptr);
    xwindow_ = XCreateSimpleWindow(client_, DefaultRootWindow(client_), 50, 40, 300, 200, 0, 0, 0);
    XMapWindow(client_, xwindow_);
    XSync(client_, False);
    own_ = XOpenDisplay(nullptr);
    ASSERT_NE(own_, nullptr);
  }
  void TearDown() override {
    if (own_ != nullptr) XCloseDisplay(own_);
    if (client_ != nullptr) XCloseDisplay(client_);
  }

  // What SDL sends for a mapped window: a request to the managers listening on the root window.
  void RequestFullscreen() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow_;
    event.xclient.message_type = XInternAtom(own_, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(own_, "_NET_WM_STATE_FULLSCREEN", False));
    XSendEvent(own_, DefaultRootWindow(own_), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(own_);
  }

  bool Covers(int width, int height) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(own_, xwindow_, &attributes) == 0) return false;
    return attributes.x == 0 && attributes.y == 0 && attributes.width == width && attributes.height == height;
  }

  Display* client_ = nullptr;
  Window xwindow_ = 0;
  Display* own_ = nullptr;
};

TEST_F(FullscreenAnswerTest, OnABareServerTheRequestPlacesTheWindowOverTheWholeMode) {
  const auto answer = FullscreenAnswer::OnBareServer(client_, xwindow_, 640, 480);
  ASSERT_NE(answer, nullptr);
  ASSERT_FALSE(Covers(640, 480));
  RequestFullscreen();
  EXPECT_TRUE(qmtest::WaitFor([&] { return Covers(640, 480); }, std::chrono::milliseconds(5000)));
}

TEST_F(FullscreenAnswerTest, WhereAWindowManagerRunsNothingAnswers) {
  // A manager announces itself by a window that names itself, named from the root window.
  const Window check = XCreateSimpleWindow(own_, DefaultRootWindow(own_), 0, 0, 1, 1, 0, 0, 0);
  const Atom supporting = XInternAtom(own_, "_NET_SUPPORTING_WM_CHECK", False);
  for (Window on : {DefaultRootWindow(own_), check})
    XChangeProperty(own_, on, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
  XSync(own_, False);
  EXPECT_EQ(FullscreenAnswer::OnBareServer(client_, xwindow_, 640, 480), nullptr);
}

TEST_F(FullscreenAnswerTest, NothingAnswersForNoConnectionNoWindowOrNoSize) {
  EXPECT_EQ(FullscreenAnswer::OnBareServer(nullptr, xwindow_, 640, 480), nullptr);
  EXPECT_EQ(FullscreenAnswer::OnBareServer(client_, 0, 640, 480), nullptr);
  EXPECT_EQ(FullscreenAnswer::OnBareServer(client_, xwindow_, 0, 480), nullptr);
  EXPECT_EQ(FullscreenAnswer::OnBareServer(client_, xwindow_, 640, -1), nullptr);
}

}  // namespace
