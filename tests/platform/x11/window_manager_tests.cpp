// The window manager as the SDL2 backends see it, on a bare X server of the test's own: no
// manager at first, then one announcing itself, then one that ended and left its word behind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/x11/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class X11WindowManager : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-xvfb (no --wm)";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  Window NewWindow() { return XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 50, 40, 0, 0, 0); }

  void Names(Window on, Window named) {
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(display_, on, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&named),
                    1);
    XSync(display_, False);
  }

  bool OverrideRedirect(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.override_redirect;
  }

  Display* display_ = nullptr;
};

TEST_F(X11WindowManager, RunsOnlyWhileTheAnnouncedWindowNamesItself) {
  EXPECT_FALSE(x11::WindowManagerRuns(display_)) << "a bare server";
  const Window check = NewWindow();
  Names(DefaultRootWindow(display_), check);
  EXPECT_FALSE(x11::WindowManagerRuns(display_)) << "the root names a window that does not name itself";
  Names(check, check);
  EXPECT_TRUE(x11::WindowManagerRuns(display_));
  XDestroyWindow(display_, check);
  XSync(display_, False);
  EXPECT_FALSE(x11::WindowManagerRuns(display_)) << "the manager ended and left the root's property";
  EXPECT_FALSE(x11::WindowManagerRuns(nullptr));
}

TEST_F(X11WindowManager, GeometryGoesStraightToTheServerOnlyForAWindowNobodyHolds) {
  const Window fresh = NewWindow();
  {
    const x11::UnredirectedGeometry direct(display_, fresh);
    EXPECT_TRUE(direct.Active());
    EXPECT_TRUE(OverrideRedirect(fresh));
  }
  EXPECT_FALSE(OverrideRedirect(fresh)) << "a manager must still take the window when it is mapped";

  const Window mapped = NewWindow();
  XMapWindow(display_, mapped);
  XSync(display_, False);
  const x11::UnredirectedGeometry none(display_, mapped);
  EXPECT_FALSE(none.Active());
  EXPECT_FALSE(OverrideRedirect(mapped));

  const x11::UnredirectedGeometry nothing(nullptr, fresh);
  EXPECT_FALSE(nothing.Active());
}

}  // namespace
