// The main window created on a headless display, as the application creates it, with screen
// files of its own and the frame loop's clock in the test's hands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Unit1.h"
#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/headless/headless_display.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/headless/headless_window_system.h"
#include "tests/support/reference/reference_frame.h"
#include "tests/support/reference/screen_files.h"

namespace apptest {

// Settings of the defaults but for the mode: width × height at frequency Hz.
inline ViewerSettings Mode(std::uint16_t width, std::uint16_t height, std::uint8_t frequency) {
  ViewerSettings settings;
  settings.width = width;
  settings.height = height;
  settings.frequency = frequency;
  return settings;
}


class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    previousApplication_ = Application;
    windows_ = std::make_shared<vcl::HeadlessWindowState>();
    Application = new TApplication(nullptr, std::make_unique<vcl::HeadlessWindowSystem>(windows_));
    ASSERT_TRUE(Application->Initialize()) << Application->InitError();
    Application->SetTitle(kApplicationTitle);

    display_ = std::make_shared<d3d9::HeadlessState>();
    display_->modes = {{800, 600, 60}, {1024, 768, 60}};
    display_->currentMode = {1024, 768, 60};
    d3d9::SetDisplayFactory([display = display_] { return std::make_unique<d3d9::HeadlessDisplay>(display); });

    ShowB = false;
    FrameCount = 0;
    FormatSettings.DecimalSeparator = '.';
  }

  void TearDown() override {
    if (form_ != nullptr) form_->Free();
    form1 = nullptr;
    delete Application;
    Application = previousApplication_;
    d3d9::SetDisplayFactory({});
  }

  // Creates the form as the application does: constructor, then its creation handler; with the
  // command line and picture list set up here.
  Tform1& Create() {
    form_ = new Tform1(Application, arguments_, pictures_);
    form_->Folder = screens_.Folder();
    form1 = form_;
    form_->AfterConstruction();
    return *form_;
  }

  // Creates the form and lets it render, with the loop's clock reading `now`.
  Tform1& CreateRendering() {
    Tform1& form = Create();
    form.TickCount = [this] { return now_; };
    form.FormActivate(&form);
    return form;
  }

  bool Pass(Tform1& form) {
    bool done = true;
    form.ApplicationEvents1Idle(&form, done);
    return done;
  }

  std::size_t Presented() const { return display_->frames.size(); }

  CommandLine arguments_;
  PictureList pictures_;
  reference::ScreenFolder screens_;
  std::shared_ptr<d3d9::HeadlessState> display_;
  std::shared_ptr<vcl::HeadlessWindowState> windows_;
  Tform1* form_ = nullptr;
  DWORD now_ = 0;
  TApplication* previousApplication_ = nullptr;
};

}  // namespace apptest
