#include "platform/d3d9/display/sdl2/presenter_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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
  const PresenterChoice choice = ChooseAfterProbe(GetParam().renderer);
  EXPECT_EQ(choice.kind,
            GetParam().software ? PresenterKind::kWindowSurface : PresenterKind::kRenderer);
  EXPECT_NE(choice.reason.find(GetParam().renderer), std::string::npos) << choice.reason;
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
  EXPECT_EQ(ChooseAfterProbe("").kind, PresenterKind::kWindowSurface);
}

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
        FactsCase{"NoGpu", {"", false, false}, PresenterKind::kWindowSurface, "", false},
        FactsCase{"GpuToBeProbed", {"", true, false}, PresenterKind::kRenderer, "opengl", true},
        FactsCase{"SoftwareOpenGlForced", {"", true, true}, PresenterKind::kWindowSurface, "", false},
        FactsCase{"RendererAskedFor", {"opengles2", false, true}, PresenterKind::kRenderer,
                  "opengles2", false}),
    [](const auto& c) { return c.param.name; });

TEST(PresenterChoice, DescribedAsHowThenWhy) {
  EXPECT_EQ(Describe({PresenterKind::kWindowSurface, "", "no GPU"}), "window surface: no GPU");
  EXPECT_EQ(Describe({PresenterKind::kRenderer, "opengl", "a GPU"}), "SDL renderer opengl: a GPU");
}

}  // namespace
}  // namespace d3d9
