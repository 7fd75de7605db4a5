#include "app/frame_stats.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct FrameStats::Gathered {
  std::function<std::chrono::steady_clock::time_point()> clock;
  Tally run;
  // The moment of the latest present, and whether the display changed its mode since.
  std::optional<std::chrono::steady_clock::time_point> lastPresent;
  bool modeChanged = false;
  std::vector<std::chrono::nanoseconds> gapsSinceLine;

  void Presented() {
    const auto now = clock();
    if (modeChanged && lastPresent) {
      const std::chrono::nanoseconds gap = now - *lastPresent;
      gapsSinceLine.push_back(gap);
      ++run.gaps;
      run.longestGap = std::max(run.longestGap, gap);
    }
    modeChanged = false;
    lastPresent = now;
  }

  std::chrono::nanoseconds longestSinceLine{0};
  Clocks sinceLine;  // what the presents since the line before were counted by
  d3d9::FrameCounts session;  // the current display's counts at its latest present

  // The display's counts after one more present: what changed since the one before is added.
  void Add(const d3d9::FrameCounts& counts) {
    // A display's counts begin again with each full-screen session.
    const d3d9::FrameCounts before = counts.presented < session.presented ? d3d9::FrameCounts{} : session;
    run.presented += counts.presented - before.presented;
    run.missed += counts.missed - before.missed;
    run.doubled += counts.doubled - before.doubled;
    if (before.presented != 0) {
      const std::chrono::nanoseconds interval = counts.elapsed - before.elapsed;
      run.elapsed += interval;
      run.longest = std::max(run.longest, interval);
      longestSinceLine = std::max(longestSinceLine, interval);
    }
    session = counts;
    if (counts.clock == d3d9::FrameClock::kDisplayCounter) {
      run.clocks.counter = sinceLine.counter = true;
    } else {
      run.clocks.timer = sinceLine.timer = true;
    }
  }
};

namespace {

// Forwards everything to the display it holds, and hands the counts on after each present.
class CountingDisplay : public d3d9::Display {
 public:
  CountingDisplay(std::unique_ptr<d3d9::Display> inner, std::shared_ptr<FrameStats::Gathered> gathered)
      : inner_(std::move(inner)), gathered_(std::move(gathered)) {}

  HRESULT CurrentMode(d3d9::DisplayMode* mode) override { return inner_->CurrentMode(mode); }
  std::vector<d3d9::DisplayMode> Modes() override { return inner_->Modes(); }
  HRESULT EnterFullscreen(HWND window, const d3d9::DisplayMode& mode) override {
    gathered_->modeChanged = true;
    return inner_->EnterFullscreen(window, mode);
  }
  void LeaveFullscreen() override {
    gathered_->modeChanged = true;
    inner_->LeaveFullscreen();
  }
  HRESULT EnterWindowed(HWND window) override {
    gathered_->modeChanged = true;
    return inner_->EnterWindowed(window);
  }
  HRESULT ClientSize(HWND window, UINT* width, UINT* height) override {
    return inner_->ClientSize(window, width, height);
  }
  HRESULT PresentFrame(const d3d9::FrameView& frame) override {
    const HRESULT hr = inner_->PresentFrame(frame);
    if (SUCCEEDED(hr)) {
      gathered_->Add(inner_->Counts());
      gathered_->Presented();
    }
    return hr;
  }
  bool IsLost() override { return inner_->IsLost(); }
  d3d9::FrameCounts Counts() override { return inner_->Counts(); }
  std::string Presenter() override { return inner_->Presenter(); }
  bool CanRestore() override { return inner_->CanRestore(); }
  bool Restore() override { return inner_->Restore(); }

 private:
  std::unique_ptr<d3d9::Display> inner_;
  std::shared_ptr<FrameStats::Gathered> gathered_;
};

double Milliseconds(std::chrono::nanoseconds duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// What the line's counts come from: the display's own refresh counter, or present-to-present
// times on our clock, which cannot see where the display's refresh really is.
std::string CountedBy(const FrameStats::Clocks& clocks) {
  if (clocks.counter && clocks.timer) return ", by display counter and timer";
  if (clocks.counter) return ", by display counter";
  if (clocks.timer) return ", by timer";
  return "";
}

}  // namespace

FrameStats::FrameStats(std::ostream& out, std::function<std::chrono::steady_clock::time_point()> clock)
    : gathered_(std::make_shared<Gathered>()), out_(out) {
  gathered_->clock = std::move(clock);
}

d3d9::DisplayFactory FrameStats::Counting(d3d9::DisplayFactory inner) {
  return [inner = std::move(inner), gathered = gathered_]() -> std::unique_ptr<d3d9::Display> {
    std::unique_ptr<d3d9::Display> display = inner ? inner() : nullptr;
    if (!display) return display;
    return std::make_unique<CountingDisplay>(std::move(display), gathered);
  };
}

void FrameStats::Tick(DWORD now) {
  for (const std::chrono::nanoseconds gap : gathered_->gapsSinceLine) {
    char line[120];
    std::snprintf(line, sizeof line, "quillmesh: no new picture for %.1f ms while the display changed its mode",
                  Milliseconds(gap));
    out_ << line << '\n' << std::flush;
  }
  gathered_->gapsSinceLine.clear();
  if (!started_) {
    started_ = true;
    lastLine_ = now;
    atLastLine_ = gathered_->run;
    return;
  }
  const DWORD elapsed = now - lastLine_;
  if (elapsed <= 1000) return;
  const Tally& run = gathered_->run;
  char line[160];
  std::snprintf(line, sizeof line, "quillmesh: %.2f frames/s, %llu missed, %llu doubled, longest %.1f ms",
                static_cast<double>(run.presented - atLastLine_.presented) * 1000.0 / elapsed,
                static_cast<unsigned long long>(run.missed - atLastLine_.missed),
                static_cast<unsigned long long>(run.doubled - atLastLine_.doubled),
                Milliseconds(gathered_->longestSinceLine));
  out_ << line << CountedBy(gathered_->sinceLine) << '\n' << std::flush;
  lastLine_ = now;
  atLastLine_ = run;
  gathered_->longestSinceLine = {};
  gathered_->sinceLine = {};
}

void FrameStats::Finish() {
  const Tally& run = gathered_->run;
  if (run.missed == 0 && run.gaps == 0) return;
  char line[200];
  std::snprintf(line, sizeof line,
                "quillmesh: %llu frames in %.1f s, %llu missed, %llu doubled, longest %.1f ms",
                static_cast<unsigned long long>(run.presented), std::chrono::duration<double>(run.elapsed).count(),
                static_cast<unsigned long long>(run.missed), static_cast<unsigned long long>(run.doubled),
                Milliseconds(run.longest));
  out_ << line << CountedBy(run.clocks);
  if (run.gaps != 0) {
    std::snprintf(line, sizeof line, ", %llu mode %s without a new picture for up to %.1f ms",
                  static_cast<unsigned long long>(run.gaps), run.gaps == 1 ? "change" : "changes",
                  Milliseconds(run.longestGap));
    out_ << line;
  }
  out_ << '\n' << std::flush;
}
