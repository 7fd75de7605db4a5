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
                  PresenterKind::kWindowSurface, "", false}),
    [](const auto& c) { return c.param.name; });

TEST(PresenterChoice, DescribedAsHowThenWhy) {
  EXPECT_EQ(Describe({PresenterKind::kWindowSurface, "", "no GPU"}), "window surface: no GPU");
  EXPECT_EQ(Describe({PresenterKind::kRenderer, "opengl", "a GPU"}), "SDL renderer opengl: a GPU");
  EXPECT_EQ(Describe({PresenterKind::kX11Pixmaps, "", "X11"}), "X11 pixmaps: X11");
}

}  // namespace
}  // namespace d3d9
