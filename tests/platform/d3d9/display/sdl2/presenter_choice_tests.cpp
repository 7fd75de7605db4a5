#include "platform/d3d9/display/sdl2/presenter_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace d3d9 {
namespace {

struct GlRendererCase {
  std::string renderer;
  bool software;
};
void PrintTo(const GlRendererCase& c, std::ostream* out) { *out << c.renderer; }

class GlRenderers : public testing::TestWithParam<GlRendererCase> {};

TEST_P(GlRenderers, MesasRasterisersAreSoftware) {
  EXPECT_EQ(IsSoftwareGlRenderer(GetParam().renderer), GetParam().software);
  for (bool onX11 : {false, true}) {
    const PresenterChoice choice = ChooseAfterProbe(GetParam().renderer, onX11);
    const PresenterKind withoutGl = onX11 ? PresenterKind::kX11Pixmaps : PresenterKind::kWindowSurface;
    EXPECT_EQ(choice.kind, GetParam().software ? withoutGl : PresenterKind::kRenderer) << onX11;
    EXPECT_NE(choice.reason.find(GetParam().renderer), std::string::npos) << choice.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strings, GlRenderers,
    testing::Values(GlRendererCase{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                    GlRendererCase{"softpipe", true},
                    GlRendererCase{"Mesa X11 swrast", true},
                    GlRendererCase{"Software Rasterizer", true},
                    GlRendererCase{"LLVMPIPE", true},
                    GlRendererCase{"Mesa Intel(R) UHD Graphics 630 (CFL GT2)", false},
                    GlRendererCase{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
                    GlRendererCase{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false}));

TEST(PresenterChoice, NoRendererMadeMeansTheWindowSurface) {
  EXPECT_EQ(ChooseAfterProbe("", false).kind, PresenterKind::kWindowSurface);
  EXPECT_EQ(ChooseAfterProbe("", true).kind, PresenterKind::kX11Pixmaps);
  EXPECT_EQ(ChooseAfterProbe("", true, true).kind, PresenterKind::kX11Present);
  EXPECT_EQ(ChooseAfterProbe("llvmpipe (LLVM 15.0.6, 256 bits)", true, true).kind, PresenterKind::kX11Present);
  EXPECT_EQ(ChooseAfterProbe("", false, true).kind, PresenterKind::kWindowSurface);
  EXPECT_EQ(ChooseAfterProbe("NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true).kind, PresenterKind::kRenderer);
  EXPECT_EQ(ChooseAfterProbe("softpipe", false, false, true).kind, PresenterKind::kWaylandShm);
}

struct CounterCase {
  std::string name;
  std::vector<CounterSample> samples;
  unsigned modeRate;
  bool kept;
  std::string reason;  // a part of it
};
void PrintTo(const CounterCase& c, std::ostream* out) { *out << c.name; }

// Refreshes from msc on, each `micros` after the one before, with `first` the moment of the first
// (which may come at once, off the grid).
std::vector<CounterSample> Refreshes(std::size_t count, std::uint64_t msc, double micros, std::uint64_t first = 0) {
  std::vector<CounterSample> samples;
  for (std::size_t i = 0; i < count; ++i) {
    samples.push_back({msc + i, static_cast<std::uint64_t>(1'000'000'000.0 + micros * static_cast<double>(i))});
  }
  if (first != 0 && !samples.empty()) samples[0].ust = first;
  return samples;
}

class DisplayCounter : public testing::TestWithParam<CounterCase> {};

TEST_P(DisplayCounter, IsKeptOnlyWhereItRunsAtTheModesRate) {
  const CounterCase& c = GetParam();
  const CounterVerdict verdict = JudgeDisplayCounter(c.samples, c.modeRate);
  EXPECT_EQ(verdict.kept, c.kept);
  EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Counters, DisplayCounter,
    testing::Values(
        CounterCase{"SixtyUnderSixty", Refreshes(kCounterSamples, 5000, 16666.7), 60, true,
                    "the display counter runs at 60.00 Hz, the mode's rate"},
        CounterCase{"SixtyUnderSeventyFive", Refreshes(kCounterSamples, 5000, 16666.7), 75, false,
                    "the display counter runs at 60.00 Hz, the mode at 75.00 Hz: the timer"},
        CounterCase{"MonitorsOwnRateOfAFewPerMille", Refreshes(kCounterSamples, 9, 16683.4), 60,
                    true, "59.94 Hz"},
        CounterCase{"TwoPerCentSlow", Refreshes(kCounterSamples, 9, 17006.8), 60, false, "58.80 Hz"},
        CounterCase{"FirstReportAtOnceIsLeftOut", Refreshes(kCounterSamples, 9, 6944.4, 999'950'000), 144,
                    true, "144.00 Hz"},
        CounterCase{"StandingStill", Refreshes(kCounterSamples, 9, 0), 60, false, "does not run"},
        CounterCase{"TooFew", Refreshes(2, 9, 16666.7), 60, false, "too few"},
        CounterCase{"NoModeRate", Refreshes(kCounterSamples, 9, 16666.7), 0, false, "too few"}),
    [](const auto& c) { return c.param.name; });

struct JudgeCase {
  const char* name;
  unsigned modeRate;
  double micros;        // between the counter's refreshes
  double lateEarly;     // how late the last report before an early verdict comes
  std::size_t judgedAt; // the refresh that brings the verdict
  bool farOff;          // what the refreshes before the verdict say, from the third on (none before)
  const char* reason;
};

class CounterJudging : public testing::TestWithParam<JudgeCase> {};

// The presenters ask once per frame; the verdict comes once, with the last refresh it needs: early
// for a counter far off the mode's rate, after the whole count for one near it, even when a report
// comes late. A refresh is reported twice where it was both asked for and shown on, and the two
// kinds of report may be read out of order: neither a repeat nor an earlier refresh counts again.
TEST_P(CounterJudging, GivesItsVerdictOnceWithTheLastRefreshItNeeds) {
  const JudgeCase& c = GetParam();
  CounterJudge judge(c.modeRate);
  std::vector<CounterSample> samples = Refreshes(kCounterSamples + 5, 100, c.micros);
  samples[kEarlyCounterSamples - 1].ust += static_cast<std::uint64_t>(c.lateEarly);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::optional<CounterVerdict> verdict = judge.Add(samples[i]);
    ASSERT_EQ(verdict.has_value(), i + 1 == c.judgedAt) << i;
    if (verdict) {
      EXPECT_EQ(verdict->reason, c.reason);
    }
    ASSERT_FALSE(judge.Add(samples[i]).has_value()) << i;
    if (i > 0) {
      ASSERT_FALSE(judge.Add(samples[i - 1]).has_value()) << i;
    }
    const std::optional<bool> expected =
        i + 1 >= c.judgedAt ? std::optional<bool>(false) : i < 2 ? std::nullopt : std::optional<bool>(c.farOff);
    EXPECT_EQ(judge.LooksFarOff(), expected) << i;
  }
  EXPECT_TRUE(judge.Judged());
}

INSTANTIATE_TEST_SUITE_P(
    Judges, CounterJudging,
    testing::Values(
        JudgeCase{"SixtyUnderSeventyFive", 75, 16666.7, 0, kCounterSamples, false,
                  "the display counter runs at 60.00 Hz, the mode at 75.00 Hz: the timer paces the frames"},
        JudgeCase{"SixtyUnderHundredFortyFour", 144, 16666.7, 0, kEarlyCounterSamples, true,
                  "the display counter runs at 60.00 Hz, the mode at 144.00 Hz: the timer paces the frames"},
        JudgeCase{"SixtyUnderTwoHundredForty", 240, 16666.7, 0, kEarlyCounterSamples, true,
                  "the display counter runs at 60.00 Hz, the mode at 240.00 Hz: the timer paces the frames"},
        JudgeCase{"HundredFortyFourUnderSixty", 60, 6944.4, 0, kEarlyCounterSamples, true,
                  "the display counter runs at 144.00 Hz, the mode at 60.00 Hz: the timer paces the frames"},
        JudgeCase{"SixtyWithAReportTwelveMillisecondsLate", 60, 16666.7, 12000, kCounterSamples, false,
                  "the display counter runs at 60.00 Hz, the mode's rate"}),
    [](const auto& c) { return std::string(c.param.name); });

struct FactsCase {
  std::string name;
  MachineFacts facts;
  PresenterKind kind;
  std::string driver;
  bool probe;
};
void PrintTo(const FactsCase& c, std::ostream* out) { *out << c.name; }

class Facts : public testing::TestWithParam<FactsCase> {};

TEST_P(Facts, DecideWhatNeedsNoOpenGl) {
  const PresenterChoice choice = ChooseBeforeProbe(GetParam().facts);
  EXPECT_EQ(choice.kind, GetParam().kind);
  EXPECT_EQ(choice.renderDriver, GetParam().driver);
  EXPECT_EQ(choice.probe, GetParam().probe);
  EXPECT_FALSE(choice.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Machines, Facts,
    testing::Values(
        FactsCase{"NoGpu", {"", false, false, false, ""}, PresenterKind::kWindowSurface, "", false},
        FactsCase{"NoGpuOnX11", {"", false, false, true, ""}, PresenterKind::kX11Pixmaps, "", false},
        FactsCase{"GpuToBeProbed", {"", true, false, true, ""}, PresenterKind::kRenderer, "opengl", true},
        FactsCase{"SoftwareOpenGlForced", {"", true, true, false, ""}, PresenterKind::kWindowSurface, "", false},
        FactsCase{"RendererAskedFor", {"opengles2", false, true, true, ""}, PresenterKind::kRenderer,
                  "opengles2", false},
        FactsCase{"WindowSurfaceAskedFor", {"opengl", true, false, true, "window-surface"},
                  PresenterKind::kWindowSurface, "", false},
        FactsCase{"PixmapsAskedFor", {"", true, false, true, "x11-pixmaps"}, PresenterKind::kX11Pixmaps,
                  "", false},
        FactsCase{"PixmapsAskedForOffX11", {"", false, false, false, "x11-pixmaps"},
                  PresenterKind::kWindowSurface, "", false},
        FactsCase{"NoGpuOnX11WithPresent", {"", false, false, true, "", true}, PresenterKind::kX11Present, "", false},
        FactsCase{"SoftwareOpenGlForcedOnX11WithPresent", {"", true, true, true, "", true}, PresenterKind::kX11Present,
                  "", false},
        FactsCase{"GpuWithPresentToBeProbed", {"", true, false, true, "", true}, PresenterKind::kRenderer, "opengl", true},
        FactsCase{"TimedPixmapsAskedForWithPresent", {"", false, false, true, "x11-pixmaps", true},
                  PresenterKind::kX11Pixmaps, "", false},
        FactsCase{"PresentAskedFor", {"", true, false, true, "x11-present", true}, PresenterKind::kX11Present, "", false},
        FactsCase{"NoGpuOnWayland", {"", false, false, false, "", false, true}, PresenterKind::kWaylandShm, "", false},
        FactsCase{"SoftwareOpenGlForcedOnWayland", {"", true, true, false, "", false, true}, PresenterKind::kWaylandShm,
                  "", false},
        FactsCase{"GpuOnWaylandToBeProbed", {"", true, false, false, "", false, true}, PresenterKind::kRenderer, "opengl",
                  true},
        FactsCase{"WaylandShmAskedFor", {"", true, false, false, "wayland-shm", false, true}, PresenterKind::kWaylandShm,
                  "", false},
        FactsCase{"WaylandShmAskedForOnX11", {"", false, false, true, "wayland-shm", true, false},
                  PresenterKind::kX11Present, "", false},
        FactsCase{"PresentAskedForWithoutIt", {"", false, false, true, "x11-present", false}, PresenterKind::kX11Pixmaps,
                  "", false}),
    [](const auto& c) { return c.param.name; });

TEST(PresenterChoice, DescribedAsHowThenWhy) {
  EXPECT_EQ(Describe({PresenterKind::kWindowSurface, "", "no GPU"}), "window surface: no GPU");
  EXPECT_EQ(Describe({PresenterKind::kRenderer, "opengl", "a GPU"}), "SDL renderer opengl: a GPU");
  EXPECT_EQ(Describe({PresenterKind::kX11Pixmaps, "", "X11"}), "X11 pixmaps: X11");
}

}  // namespace
}  // namespace d3d9
