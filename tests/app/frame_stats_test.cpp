// --stats on the headless display: the lines the frame loop prints, from presents whose moments
// and loop ticks are in the test's hands.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_stats.h"
#include "tests/app/main_window_fixture.h"

namespace {

using apptest::MainWindow;
using namespace std::chrono_literals;

class FrameStatsLines : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    stats_ = std::make_shared<FrameStats>(out_, [this] { return shownAt_; });
    display_->clock = [this] { return shownAt_; };
    d3d9::SetDisplayFactory(stats_->Counting(d3d9::HeadlessDisplayFactory(display_)));
  }

  // One pass per entry: the present comes that many refreshes after the one before, and the
  // loop's clock steps by 17 ms.
  void Frames(Tform1& form, const std::vector<int>& refreshesAfter) {
    for (int refreshes : refreshesAfter) {
      shownAt_ += kPeriod * refreshes;
      ASSERT_FALSE(Pass(form));
      now_ += 17;
    }
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream text(out_.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  static constexpr std::chrono::nanoseconds kPeriod{16'666'667};
  std::ostringstream out_;
  std::shared_ptr<FrameStats> stats_;
  std::chrono::steady_clock::time_point shownAt_{1h};
};

TEST_F(FrameStatsLines, OnceASecondTheRateMissedDoubledAndLongestSinceTheLineBefore) {
  now_ = 5000;
  Tform1& form = CreateRendering();
  form.Stats = stats_;
  // The first tick, at 5000 ms, starts the count; 59 more frames reach 5000 + 59 x 17 = 5003 ms.
  std::vector<int> first(60, 1);
  Frames(form, first);
  ASSERT_EQ(Lines(), std::vector<std::string>{"quillmesh: 58.82 frames/s, 0 missed, 0 doubled, longest 16.7 ms, by timer"});

  // The next second: one present two refreshes late, one within the same refresh as the one
  // before, the rest on time.
  std::vector<int> second(59, 1);
  second[10] = 3;
  second[11] = 0;
  Frames(form, second);
  ASSERT_EQ(Lines().size(), 2u) << out_.str();
  EXPECT_EQ(Lines()[1], "quillmesh: 58.82 frames/s, 2 missed, 1 doubled, longest 50.0 ms, by timer");

  form.FormDestroy(&form);
  ASSERT_EQ(Lines().size(), 3u) << out_.str();
  EXPECT_EQ(Lines()[2], "quillmesh: 119 frames in 2.0 s, 2 missed, 1 doubled, longest 50.0 ms, by timer");
}

// A display that reports the refresh each frame was shown on is counted by it: a stall of three
// refreshes in its counter is three misses, whatever the moments say.
TEST_F(FrameStatsLines, LinesNameTheDisplayCounterWhereItCounted) {
  now_ = 5000;
  std::uint64_t refresh = 7000;
  std::uint64_t step = 1;
  display_->counter = [&] { return refresh += step; };
  Tform1& form = CreateRendering();
  form.Stats = stats_;
  Frames(form, std::vector<int>(60, 1));
  step = 4;
  Frames(form, {1});
  step = 1;
  Frames(form, std::vector<int>(58, 1));
  // The counter is given up: the timer counts from here.
  display_->counter = nullptr;
  Frames(form, std::vector<int>(60, 1));
  form.FormDestroy(&form);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "quillmesh: 58.82 frames/s, 0 missed, 0 doubled, longest 16.7 ms, by display counter",
                         "quillmesh: 58.82 frames/s, 3 missed, 0 doubled, longest 16.7 ms, by display counter",
                         "quillmesh: 58.82 frames/s, 0 missed, 0 doubled, longest 16.7 ms, by timer",
                         "quillmesh: 179 frames in 3.0 s, 3 missed, 0 doubled, longest 16.7 ms, by display counter and timer"}))
      << out_.str();
}

// F11 leaves the screen without a new picture while the display changes its mode; no refresh
// count sees that, so it is a line of its own with its length, and the totals name it.
TEST_F(FrameStatsLines, AModeChangeIsALineWithTheLengthOfItsGap) {
  now_ = 5000;
  Tform1& form = CreateRendering();
  form.Stats = stats_;
  Frames(form, std::vector<int>(61, 1));
  WORD key = VK_F1 + 10;
  form.FormKeyDown(&form, key, 0);
  ASSERT_TRUE(form.Objects.device);
  shownAt_ += 352ms;
  Frames(form, std::vector<int>(60, 1));
  key = VK_F1 + 10;
  form.FormKeyDown(&form, key, 0);
  shownAt_ += 143500us;
  Frames(form, std::vector<int>(2, 1));
  form.FormDestroy(&form);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 5u) << out_.str();
  EXPECT_EQ(lines[1], "quillmesh: no new picture for 368.7 ms while the display changed its mode");
  EXPECT_EQ(lines[3], "quillmesh: no new picture for 160.2 ms while the display changed its mode");
  EXPECT_EQ(lines[4].find("quillmesh: 123 frames in "), 0u) << lines[4];
  EXPECT_NE(lines[4].find(", 0 missed, 0 doubled, longest 16.7 ms, by timer, 2 mode changes without a new picture "
                          "for up to 368.7 ms"),
            std::string::npos)
      << lines[4];
}

TEST_F(FrameStatsLines, ACleanRunEndsWithoutTotals) {
  now_ = 5000;
  Tform1& form = CreateRendering();
  form.Stats = stats_;
  Frames(form, std::vector<int>(70, 1));
  form.FormDestroy(&form);
  EXPECT_EQ(Lines(), std::vector<std::string>{"quillmesh: 58.82 frames/s, 0 missed, 0 doubled, longest 16.7 ms, by timer"});
}

TEST_F(FrameStatsLines, WithoutStatsNothingIsPrintedAndTheDisplayIsTheDesignedOne) {
  d3d9::SetDisplayFactory(d3d9::HeadlessDisplayFactory(display_));
  now_ = 5000;
  Tform1& form = CreateRendering();
  Frames(form, std::vector<int>(70, 3));
  form.FormDestroy(&form);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(Presented(), 70u);
}

}  // namespace
