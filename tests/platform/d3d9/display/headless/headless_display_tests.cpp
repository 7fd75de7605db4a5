// The frame counts of the headless display, on a clock the test moves, and the frames it keeps.
#include "platform/d3d9/display/headless/headless_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace d3d9 {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

class HeadlessCounts : public testing::Test {
 protected:
  void SetUp() override {
    state_->modes = {{64, 48, 60}, {64, 48, 75}};
    state_->currentMode = {64, 48, 60};
    state_->keepFrames = 1;
    state_->clock = [this] { return now_; };
  }

  // Presents one frame after each step of the clock.
  void PresentAfter(std::initializer_list<std::chrono::nanoseconds> steps) {
    for (auto step : steps) {
      now_ += step;
      ASSERT_EQ(display_.PresentFrame({pixels_.data(), 64, 48, 64 * 4}), S_OK);
    }
  }

  std::shared_ptr<HeadlessState> state_ = std::make_shared<HeadlessState>();
  HeadlessDisplay display_{state_};
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(64 * 48 * 4, 0x5A);
  Time now_{std::chrono::hours(3)};
  int window_ = 0;
  HWND Window() { return reinterpret_cast<HWND>(&window_); }
};

constexpr std::chrono::nanoseconds k60Hz(1'000'000'000 / 60);

TEST_F(HeadlessCounts, ACleanRunCountsNothing) {
  ASSERT_EQ(display_.EnterFullscreen(Window(), {64, 48, 60}), S_OK);
  for (int i = 0; i < 120; ++i) PresentAfter({k60Hz});
  const FrameCounts counts = display_.Counts();
  EXPECT_EQ(counts.presented, 120u);
  EXPECT_EQ(counts.missed, 0u);
  EXPECT_EQ(counts.doubled, 0u);
  EXPECT_EQ(counts.period, k60Hz);
  EXPECT_EQ(counts.longest, k60Hz);
}

TEST_F(HeadlessCounts, AStallOfTwoPeriodsIsOneMissAndTwoPresentsInOneAreOneDoubling) {
  ASSERT_EQ(display_.EnterFullscreen(Window(), {64, 48, 60}), S_OK);
  PresentAfter({k60Hz, k60Hz, 2 * k60Hz, k60Hz, k60Hz / 10, k60Hz * 9 / 10, k60Hz});
  const FrameCounts counts = display_.Counts();
  EXPECT_EQ(counts.missed, 1u);
  EXPECT_EQ(counts.doubled, 1u);
  EXPECT_EQ(counts.longest, 2 * k60Hz);
}

TEST_F(HeadlessCounts, JudgedAgainstTheModesPeriodAndKeptUntilTheNextSession) {
  ASSERT_EQ(display_.EnterFullscreen(Window(), {64, 48, 75}), S_OK);
  PresentAfter({k60Hz, k60Hz, k60Hz, k60Hz, k60Hz, k60Hz, k60Hz, k60Hz});  // 60 Hz on 75 Hz
  const FrameCounts at75 = display_.Counts();
  EXPECT_EQ(at75.period, std::chrono::nanoseconds(1'000'000'000 / 75));
  EXPECT_GT(at75.missed, 0u);

  display_.LeaveFullscreen();
  EXPECT_EQ(display_.Counts().missed, at75.missed) << "the totals outlast the session";

  ASSERT_EQ(display_.EnterFullscreen(Window(), {64, 48, 60}), S_OK);
  EXPECT_EQ(display_.Counts().presented, 0u);
  PresentAfter({k60Hz, k60Hz});
  EXPECT_EQ(display_.Counts().missed, 0u);
}

TEST_F(HeadlessCounts, NothingIsCountedBeforeFullScreen) {
  PresentAfter({k60Hz, 5 * k60Hz});
  EXPECT_EQ(display_.Counts().presented, 0u);
  EXPECT_FALSE(display_.Presenter().empty());
}

TEST_F(HeadlessCounts, AWindowedSessionIsJudgedAgainstTheDesktopsRate) {
  ASSERT_EQ(display_.EnterWindowed(Window()), S_OK);
  EXPECT_FALSE(state_->fullscreen);
  EXPECT_EQ(state_->currentMode.width, 64u) << "no mode switch";
  PresentAfter({k60Hz, k60Hz, 2 * k60Hz, k60Hz});
  EXPECT_EQ(display_.Counts().period, k60Hz);
  EXPECT_EQ(display_.Counts().missed, 1u);
  display_.LeaveFullscreen();
  EXPECT_FALSE(state_->windowed);
}

TEST_F(HeadlessCounts, TheClientSizeIsWhatItsCreatorSays) {
  UINT width = 0;
  UINT height = 0;
  ASSERT_EQ(display_.ClientSize(Window(), &width, &height), S_OK);
  EXPECT_EQ(width, 64u);  // the current mode's, where none is set
  EXPECT_EQ(height, 48u);
  state_->clientWidth = 40;
  state_->clientHeight = 30;
  ASSERT_EQ(display_.ClientSize(Window(), &width, &height), S_OK);
  EXPECT_EQ(width, 40u);
  EXPECT_EQ(height, 30u);
  EXPECT_EQ(display_.ClientSize(Window(), nullptr, &height), E_POINTER);
}

// A frame of `width` x `height` whose every pixel is `seed` plus its place, rows `pad` pixels
// longer than the frame.
std::vector<std::uint32_t> Pattern(UINT width, UINT height, UINT pad, std::uint32_t seed) {
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(width + pad) * height);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = seed + static_cast<std::uint32_t>(i);
  return rows;
}

TEST(HeadlessFrames, AKeptFrameHoldsWhatWasPresentedWhateverFrameItsMemoryHeldBefore) {
  struct Shown {
    UINT width, height, pad;
    std::uint32_t seed;
  };
  // Larger, smaller, wider and the same size again: the memory of a frame that left is reused.
  const Shown shown[] = {{7, 5, 0, 100}, {3, 2, 1, 900}, {9, 6, 3, 5000}, {2, 9, 0, 70}, {2, 9, 2, 7000}};
  for (std::size_t keep : {std::size_t{1}, std::size_t{2}}) {
    auto state = std::make_shared<HeadlessState>();
    state->keepFrames = keep;
    HeadlessDisplay display(state);
    std::uint64_t id = 1;
    for (const Shown& s : shown) {
      const std::vector<std::uint32_t> rows = Pattern(s.width, s.height, s.pad, s.seed);
      ASSERT_EQ(display.PresentFrame({reinterpret_cast<const std::uint8_t*>(rows.data()), s.width, s.height,
                                      static_cast<std::ptrdiff_t>(s.width + s.pad) * 4, id}),
                S_OK);
      ASSERT_EQ(state->frames.size(), std::min<std::size_t>(id, keep));
      const HeadlessFrame& frame = state->frames.back();
      EXPECT_EQ(frame.frameId, id);
      ASSERT_EQ(frame.width, s.width);
      ASSERT_EQ(frame.height, s.height);
      ASSERT_EQ(frame.pixels.size(), std::size_t{s.width} * s.height) << "frame " << id << ", keeping " << keep;
      for (UINT y = 0; y < s.height; ++y)
        for (UINT x = 0; x < s.width; ++x)
          ASSERT_EQ(frame.At(x, y), rows[static_cast<std::size_t>(y) * (s.width + s.pad) + x])
              << "frame " << id << " at " << x << "," << y << ", keeping " << keep;
      ++id;
    }
  }
}

TEST(HeadlessFrames, WithoutPixelsAFrameIsCountedWithItsSizeAndId) {
  auto state = std::make_shared<HeadlessState>();
  state->keepFrames = 1;
  state->keepPixels = false;
  HeadlessDisplay display(state);
  const std::vector<std::uint32_t> rows = Pattern(4, 3, 0, 1);
  ASSERT_EQ(display.PresentFrame({reinterpret_cast<const std::uint8_t*>(rows.data()), 4, 3, 16, 42}), S_OK);
  ASSERT_EQ(state->frames.size(), 1u);
  EXPECT_EQ(state->presentCount, 1u);
  EXPECT_EQ(state->frames.back().width, 4u);
  EXPECT_EQ(state->frames.back().height, 3u);
  EXPECT_EQ(state->frames.back().frameId, 42u);
  EXPECT_TRUE(state->frames.back().pixels.empty());
}

}  // namespace
}  // namespace d3d9
