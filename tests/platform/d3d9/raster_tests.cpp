// The rasterizer against small reference pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

// Draws simple shapes and compares the back buffer with pixels worked out by hand: coverage,
// culling, depth, clears, interpolation, sampling, blending and extreme coordinates. Each fixture
// fixes the target size, and its SetUp or the test clears colour and depth before drawing.
// Vertices are given in screen pixels, with pixel centres at whole coordinates, so a shape from 1
// to 6 covers pixels 1 to 5. Coloured shapes go through DrawColoured and textured ones through
// Draw, and the results come back through Picture or Pixels. States that are not set keep their
// starting values, notably the LESSEQUAL depth function.
struct ColourVertex {
  // The position is already in screen space, so no matrices apply, and the rhw of 1 used
  // throughout means no perspective.
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};
// Describes ColourVertex to the device: four floats, then the colour, 20 bytes in all. The flags
// and the struct have to change together, and Direct3D fixes the order with the position before
// the diffuse colour.
constexpr DWORD kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Pixels are compared with these constants in all 32 bits, so the alpha byte of FF has to match
// too.
constexpr D3DCOLOR kBlack = 0xFF000000u;
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;
constexpr D3DCOLOR kBlue = 0xFF0000FFu;

class RasterTest : public DeviceTest {
 protected:
  // Tests find pixel (x, y) at y * 12 + x with the width written out, and the pictures are 12 by 8
  // characters, so another size means changing both.
  RasterTest() : DeviceTest(12, 8) {}

  void SetUp() override {
    DeviceTest::SetUp();
    // Direct3D 9 culls counter-clockwise faces by default. Turning that off lets tests list their
    // corners in either winding; the culling tests set the mode again.
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), S_OK);
    // Depth 1.0 is the far end, so a first shape at any depth from 0 to 1 passes the default depth
    // test.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0), S_OK);
  }

  // Assertions need a void function, and a fatal one returns only from here; the calling test goes
  // on to its own checks. Pass at least three vertices, since size() - 2 is unsigned and would
  // wrap below two.
  void DrawColoured(const std::vector<ColourVertex>& vertices, D3DPRIMITIVETYPE type) {
    const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(ColourVertex));
    Com<IDirect3DVertexBuffer9> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(bytes, 0, kColourFvf, D3DPOOL_DEFAULT, buffer.put(), nullptr), S_OK);
    void* data = nullptr;
    // Offset and size 0 lock the whole buffer. The unlock has to come before the draw that reads
    // it.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices.data(), bytes);
    ASSERT_EQ(buffer->Unlock(), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer.get(), 0, sizeof(ColourVertex)), S_OK);
    ASSERT_EQ(device->SetFVF(kColourFvf), S_OK);
    // A list uses three vertices per triangle, a strip or fan one per triangle after the first
    // two: six vertices make two list triangles, and four make two strip triangles.
    const UINT count = static_cast<UINT>(type == D3DPT_TRIANGLELIST ? vertices.size() / 3 : vertices.size() - 2);
    ASSERT_EQ(device->DrawPrimitive(type, 0, count), S_OK);
  }

  // The back buffer as text, one character per pixel: '.' black, 'R', 'G', 'B', '?' anything else.
  std::string Picture() {
    UINT w = 0, h = 0;
    // This call fills w and h, so the loops follow the real size of the back buffer.
    const std::vector<std::uint32_t> pixels = ReadBackBuffer(device.get(), &w, &h);
    std::string out;
    for (UINT y = 0; y < h; ++y) {
      for (UINT x = 0; x < w; ++x) {
        const std::uint32_t p = pixels[y * w + x];
        out += p == kBlack ? '.' : p == kRed ? 'R' : p == kGreen ? 'G' : p == kBlue ? 'B' : '?';
      }
      // The last row gets its newline as well, so an expected string needs one after all eight
      // rows.
      out += '\n';
    }
    return out;
  }
};

// One shape with the picture it must leave on the black target. A pixel belongs to the shape when
// its centre is inside; a centre on a left or top edge counts, one on a right or bottom edge
// doesn't. Corners at 0.5 and 2.5 therefore cover columns 1 and 2, and corners at 2.01 and 5 cover
// columns 3 and 4.
struct Coverage {
  const char* name;
  std::vector<ColourVertex> vertices;
  D3DPRIMITIVETYPE type;
  const char* picture;
};

// Flat shading gives each triangle the colour of its first vertex (for a fan, the first after the
// shared centre), so the pictures show which triangle owns each pixel; with depth test LESS a pixel drawn twice would keep the first owner.
const Coverage kCoverage[] = {
    {"rectangle of integer corners fills right minus left by bottom minus top",
     {{1, 1, 0.5f, 1, kRed}, {6, 1, 0.5f, 1, kGreen}, {1, 6, 0.5f, 1, kRed}, {6, 6, 0.5f, 1, kRed}},
     D3DPT_TRIANGLESTRIP,
     "............\n"
     ".RRRRR......\n"
     ".RRRRG......\n"
     ".RRRGG......\n"
     ".RRGGG......\n"
     ".RGGGG......\n"
     "............\n"
     "............\n"},
    {"the two triangles of the documented example take 15 and 10 pixels",
     {{0, 0, 0.5f, 1, kRed}, {5, 0, 0.5f, 1, kRed}, {5, 5, 0.5f, 1, kRed},
      {0, 5, 0.5f, 1, kGreen}, {0, 0, 0.5f, 1, kGreen}, {5, 5, 0.5f, 1, kGreen}},
     D3DPT_TRIANGLELIST,
     "RRRRR.......\n"
     "GRRRR.......\n"
     "GGRRR.......\n"
     "GGGRR.......\n"
     "GGGGR.......\n"
     "............\n"
     "............\n"
     "............\n"},
    {"half-pixel corners cover the centres inside",
     {{0.5f, 0.5f, 0.5f, 1, kBlue}, {2.5f, 0.5f, 0.5f, 1, kBlue}, {0.5f, 4.5f, 0.5f, 1, kBlue}, {2.5f, 4.5f, 0.5f, 1, kBlue}},
     D3DPT_TRIANGLESTRIP,
     "............\n"
     ".BB.........\n"
     ".BB.........\n"
     ".BB.........\n"
     ".BB.........\n"
     "............\n"
     "............\n"
     "............\n"},
    {"a corner just past a centre leaves it out",
     {{2.01f, 1.01f, 0.5f, 1, kBlue}, {5.0f, 1.01f, 0.5f, 1, kBlue}, {2.01f, 3.0f, 0.5f, 1, kBlue}, {5.0f, 3.0f, 0.5f, 1, kBlue}},
     D3DPT_TRIANGLESTRIP,
     "............\n"
     "............\n"
     "...BB.......\n"
     "............\n"
     "............\n"
     "............\n"
     "............\n"
     "............\n"},
    {"a triangle past the right and bottom edges is clipped",
     {{8, 4, 0.5f, 1, kRed}, {20, 4, 0.5f, 1, kRed}, {8, 20, 0.5f, 1, kRed}},
     D3DPT_TRIANGLELIST,
     "............\n"
     "............\n"
     "............\n"
     "............\n"
     "........RRRR\n"
     "........RRRR\n"
     "........RRRR\n"
     "........RRRR\n"},
    {"a fan shares its first vertex",
     {{6, 4, 0.5f, 1, kBlue}, {2, 0, 0.5f, 1, kRed}, {10, 0, 0.5f, 1, kGreen}, {10, 8, 0.5f, 1, kBlue}},
     D3DPT_TRIANGLEFAN,
     "..RRRRRRRR..\n"
     "...RRRRRRG..\n"
     "....RRRRGG..\n"
     ".....RRGGG..\n"
     "......GGGG..\n"
     ".......GGG..\n"
     "........GG..\n"
     ".........G..\n"},
};

class CoverageTest : public RasterTest, public ::testing::WithParamInterface<Coverage> {};

TEST_P(CoverageTest, MatchesTheReferencePicture) {
  ASSERT_EQ(device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), S_OK);
  // In the first strip the two triangles meet on the line x + y = 7. Pixel (5, 2) has its centre
  // exactly on it and must come out green: the line is a left edge for the second triangle and a
  // right edge for the first. The first triangle so takes 15 pixels and the second 10.
  DrawColoured(GetParam().vertices, GetParam().type);
  // Compares the full text, so a stray pixel outside the shape fails the test too.
  EXPECT_EQ(Picture(), GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(Pictures, CoverageTest, ::testing::ValuesIn(kCoverage), CaseName<Coverage>);

struct CullCase {
  DWORD mode;
  // One flag for each winding, so a row states both which face stays and which one goes.
  bool clockwiseDrawn, counterClockwiseDrawn;
};

class CullTest : public RasterTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, KeepsTheFacesTheModeDoesNotCull) {
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, GetParam().mode), S_OK);
  // Clockwise on the screen (y grows downwards) on the left, counter-clockwise on the right.
  DrawColoured({{0, 0, 0, 1, kRed}, {4, 0, 0, 1, kRed}, {0, 4, 0, 1, kRed},
                {6, 0, 0, 1, kGreen}, {6, 4, 0, 1, kGreen}, {10, 0, 0, 1, kGreen}},
               D3DPT_TRIANGLELIST);
  const std::vector<std::uint32_t> pixels = Pixels();
  // Index 0 is pixel (0, 0), the top-left corner of the red triangle, and index 6 is pixel (6, 0),
  // the same for the green one. Comparing booleans checks a triangle that must be absent as well
  // as one that must be present.
  EXPECT_EQ(pixels[0] == kRed, GetParam().clockwiseDrawn);
  EXPECT_EQ(pixels[6] == kGreen, GetParam().counterClockwiseDrawn);
}

// No name generator is passed, so GoogleTest numbers these tests 0 to 2 in this order.
INSTANTIATE_TEST_SUITE_P(Modes, CullTest,
                         ::testing::Values(CullCase{D3DCULL_NONE, true, true}, CullCase{D3DCULL_CCW, true, false},
                                           CullCase{D3DCULL_CW, false, true}));

// A strip reverses the winding of every second triangle. Here the first goes clockwise, while
// corners 1, 2 and 3 taken as listed go counter-clockwise, so culling has to allow for that or
// half of the quad would vanish.
TEST_F(RasterTest, DefaultCullingKeepsBothTrianglesOfAClockwiseStrip) {
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW), S_OK);
  DrawColoured({{0, 0, 0, 1, kRed}, {4, 0, 0, 1, kRed}, {0, 4, 0, 1, kRed}, {4, 4, 0, 1, kRed}}, D3DPT_TRIANGLESTRIP);
  const std::vector<std::uint32_t> pixels = Pixels();
  EXPECT_EQ(pixels[0], kRed);          // first triangle
  // Pixel (3, 3) is past the diagonal x + y = 4, so only the second triangle can colour it.
  EXPECT_EQ(pixels[3 * 12 + 3], kRed);  // second triangle
}

struct DepthCase {
  const char* name;
  DWORD func;
  float secondZ;
  bool secondShows;
};

class DepthTest : public RasterTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, SecondQuadShowsWhereTheComparisonPasses) {
  // Set before both draws, so the function also judges the first quad, at 0.5 against the cleared
  // 1.0.
  ASSERT_EQ(device->SetRenderState(D3DRS_ZFUNC, GetParam().func), S_OK);
  const float z = GetParam().secondZ;
  DrawColoured({{0, 0, 0.5f, 1, kRed}, {12, 0, 0.5f, 1, kRed}, {0, 8, 0.5f, 1, kRed}, {12, 8, 0.5f, 1, kRed}},
               D3DPT_TRIANGLESTRIP);
  // The first quad passed against the cleared 1.0 for every function but these.
  const DWORD func = GetParam().func;
  // For GREATER, 0.5 > 1.0 fails, so the first quad leaves neither colour nor depth. The second
  // quad at 1.0 is then compared with 1.0, fails as well, and the pixel stays black. With NOTEQUAL
  // and two quads at 0.5, the first is drawn and the second refused, which leaves red.
  const bool firstShows = func != D3DCMP_NEVER && func != D3DCMP_EQUAL && func != D3DCMP_GREATER &&
                          func != D3DCMP_GREATEREQUAL;
  DrawColoured({{2, 2, z, 1, kGreen}, {6, 2, z, 1, kGreen}, {2, 6, z, 1, kGreen}, {6, 6, z, 1, kGreen}},
               D3DPT_TRIANGLESTRIP);
  const std::vector<std::uint32_t> pixels = Pixels();
  // Pixel (3, 3) lies under both quads: if the second one loses, it shows what the first left
  // there.
  EXPECT_EQ(pixels[3 * 12 + 3], GetParam().secondShows ? kGreen : (firstShows ? kRed : kBlack));
  // Pixel (11, 7) is outside the second quad, so it tells only about the first.
  EXPECT_EQ(pixels[7 * 12 + 11], firstShows ? kRed : kBlack);
}

INSTANTIATE_TEST_SUITE_P(Functions, DepthTest,
                         ::testing::Values(DepthCase{"lessequal_nearer", D3DCMP_LESSEQUAL, 0.25f, true},
                                           DepthCase{"lessequal_same", D3DCMP_LESSEQUAL, 0.5f, true},
                                           DepthCase{"lessequal_farther", D3DCMP_LESSEQUAL, 0.75f, false},
                                           DepthCase{"less_same", D3DCMP_LESS, 0.5f, false},
                                           DepthCase{"greater_farther", D3DCMP_GREATER, 1.0f, false},
                                           DepthCase{"always_farther", D3DCMP_ALWAYS, 0.75f, true},
                                           DepthCase{"never_nearer", D3DCMP_NEVER, 0.0f, false},
                                           DepthCase{"notequal_same", D3DCMP_NOTEQUAL, 0.5f, false},
                                           DepthCase{"notequal_farther", D3DCMP_NOTEQUAL, 0.75f, true}),
                         CaseName<DepthCase>);

TEST_F(RasterTest, DepthOffDrawsOverEverythingAndWritesNoDepth) {
  ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), S_OK);
  // Covers only the half of the target towards the top-left corner, so the final quad has both red
  // and black pixels to replace.
  DrawColoured({{0, 0, 1.0f, 1, kRed}, {12, 0, 1.0f, 1, kRed}, {0, 8, 1.0f, 1, kRed}}, D3DPT_TRIANGLELIST);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), S_OK);
  // The depth buffer still holds the cleared 1.0, so a quad at 0.9 passes everywhere.
  DrawColoured({{0, 0, 0.9f, 1, kGreen}, {12, 0, 0.9f, 1, kGreen}, {0, 8, 0.9f, 1, kGreen}, {12, 8, 0.9f, 1, kGreen}},
               D3DPT_TRIANGLESTRIP);
  // An assertion in the loop stops at the first wrong pixel, where an expectation could report up
  // to 96 of them.
  for (std::uint32_t p : Pixels()) ASSERT_EQ(p, kGreen);
}

// Red passes the test at 0.2 but leaves 1.0 in the depth buffer, so green at 0.6 passes too. Had
// red stored its depth, 0.6 would fail against 0.2 and the target would stay red.
TEST_F(RasterTest, ZWriteOffTestsButKeepsTheStoredDepth) {
  ASSERT_EQ(device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE), S_OK);
  DrawColoured({{0, 0, 0.2f, 1, kRed}, {12, 0, 0.2f, 1, kRed}, {0, 8, 0.2f, 1, kRed}, {12, 8, 0.2f, 1, kRed}},
               D3DPT_TRIANGLESTRIP);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE), S_OK);
  DrawColoured({{0, 0, 0.6f, 1, kGreen}, {12, 0, 0.6f, 1, kGreen}, {0, 8, 0.6f, 1, kGreen}, {12, 8, 0.6f, 1, kGreen}},
               D3DPT_TRIANGLESTRIP);
  for (std::uint32_t p : Pixels()) ASSERT_EQ(p, kGreen);
}

TEST_F(RasterTest, SlopedDepthAgainstAFlatQuad) {
  // Depth runs from 0 at x = 0 to 1 at x = 12; the flat quad at 0.5 then shows only where the
  // slope lies behind it.
  DrawColoured({{0, 0, 0.0f, 1, kRed}, {12, 0, 1.0f, 1, kRed}, {0, 8, 0.0f, 1, kRed}, {12, 8, 1.0f, 1, kRed}},
               D3DPT_TRIANGLESTRIP);
  // The slope's depth at column x is x / 12. At column 6 that is 0.5, equal to the flat quad, and
  // the default LESSEQUAL gives the pixel to green; with LESS the border would move one column to
  // the right.
  DrawColoured({{0, 0, 0.5f, 1, kGreen}, {12, 0, 0.5f, 1, kGreen}, {0, 8, 0.5f, 1, kGreen}, {12, 8, 0.5f, 1, kGreen}},
               D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(Picture(),
            "RRRRRRGGGGGG\n"
            "RRRRRRGGGGGG\n"
            "RRRRRRGGGGGG\n"
            "RRRRRRGGGGGG\n"
            "RRRRRRGGGGGG\n"
            "RRRRRRGGGGGG\n"
            "RRRRRRGGGGGG\n"
            "RRRRRRGGGGGG\n");
}

TEST_F(RasterTest, ClearSetsColourAndDepthInRectangles) {
  // Right and bottom values are exclusive: the first rectangle covers pixels (1, 1) and (2, 1).
  // The second runs past the target and is cut to columns 10 and 11 and rows 6 and 7.
  const D3DRECT rects[] = {{1, 1, 3, 2}, {10, 6, 20, 20}};
  ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 0.0f, 0), S_OK);
  EXPECT_EQ(Picture(),
            "............\n"
            ".BB.........\n"
            "............\n"
            "............\n"
            "............\n"
            "............\n"
            "..........BB\n"
            "..........BB\n");
  // Depth 0 in the rectangles keeps a quad at 0.5 out of them.
  DrawColoured({{0, 0, 0.5f, 1, kRed}, {12, 0, 0.5f, 1, kRed}, {0, 8, 0.5f, 1, kRed}, {12, 8, 0.5f, 1, kRed}},
               D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(Picture(),
            "RRRRRRRRRRRR\n"
            "RBBRRRRRRRRR\n"
            "RRRRRRRRRRRR\n"
            "RRRRRRRRRRRR\n"
            "RRRRRRRRRRRR\n"
            "RRRRRRRRRRRR\n"
            "RRRRRRRRRRBB\n"
            "RRRRRRRRRRBB\n");
}

TEST_F(RasterTest, ClearDepthAloneKeepsTheColour) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), S_OK);
  // The red is ignored because the target flag is missing. The depth of 0.25 does take effect,
  // which the next draw shows: its triangle at 0.5 lies behind and changes nothing.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, kRed, 0.25f, 0), S_OK);
  DrawColoured({{0, 0, 0.5f, 1, kRed}, {12, 0, 0.5f, 1, kRed}, {0, 8, 0.5f, 1, kRed}}, D3DPT_TRIANGLELIST);
  for (std::uint32_t p : Pixels()) ASSERT_EQ(p, kBlue);
}

TEST_F(RasterTest, GouraudInterpolatesTheVertexColours) {
  // Red falls from 255 at x = 0 to 0 at x = 10: pixel x gets 255 * (10 - x) / 10, rounded.
  DrawColoured({{0, 0, 0, 1, 0xFFFF0000u}, {10, 0, 0, 1, 0xFF000000u}, {0, 8, 0, 1, 0xFFFF0000u},
                {10, 8, 0, 1, 0xFF000000u}},
               D3DPT_TRIANGLESTRIP);
  const std::vector<std::uint32_t> pixels = Pixels();
  // Halves round up: column 1 is 229.5 and gives 230, column 5 is 127.5 and gives 128.
  const std::uint32_t expected[] = {255, 230, 204, 179, 153, 128, 102, 77, 51, 26};
  // Row 4 crosses the quad's diagonal at column 5, so both triangles have to agree on the
  // gradient. Column 10 is the exclusive right edge and is left out.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(pixels[4 * 12 + x], 0xFF000000u | (expected[x] << 16)) << x;
}

// Textured drawing: the quad of a full-screen program on a small target.
class TextureTest : public DeviceTest {
 protected:
  TextureTest() : DeviceTest(8, 4) {}
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
    // A cleared pixel has alpha 0 as well, so an opaque texel can be told apart from it, even a
    // black one.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
  }
  // Sets both filters alike, so the result doesn't depend on whether a quad counts as magnified or
  // minified.
  void Filter(DWORD filter) {
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter), S_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, filter), S_OK);
  }
  void Address(DWORD mode) {
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode), S_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSV, mode), S_OK);
  }
  // Corners go top-left, top-right, bottom-left, bottom-right, the order of a two-triangle strip,
  // with u tied to x and v to y. The right and bottom sides are exclusive, so across eight pixels
  // the last u sampled is 7/8 of the way to u1.
  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    Draw({{x0, y0, 0, 1, u0, v0}, {x1, y0, 0, 1, u1, v0}, {x0, y1, 0, 1, u0, v1}, {x1, y1, 0, 1, u1, v1}});
  }
};

TEST_F(TextureTest, PointSamplingTakesFloorOfUTimesWidth) {
  // Texels 0..3 along u; pixel centre x maps to u = x / 8, texel floor(x / 2).
  Com<IDirect3DTexture9> texture = MakeTexture(4, 1, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  // NONE has to sample like POINT here, so both passes expect the same row.
  for (DWORD filter : {D3DTEXF_NONE, D3DTEXF_POINT}) {
    Filter(filter);
    Quad(0, 0, 8, 4, 0, 0, 1, 1);
    const std::vector<std::uint32_t> pixels = Pixels();
    // Each texel holds its index plus one, so pixel 5 must read texel 2, which is 0xFF000003.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels[2 * 8 + x], 0xFF000001u + static_cast<std::uint32_t>(x / 2)) << x;
  }
}

struct SampleCase {
  const char* name;
  DWORD filter, address;
  // The u values at the left and right sides of the quad. Ranges that leave 0 to 1 bring the
  // address mode into play.
  float u0, u1;
  std::uint32_t row[8];  // blue channel of pixels 0..7 of a row
};

// Texture of two texels, blue 0 and 240. Pixel x of an 8-wide quad sits at u = u0 + x * (u1 - u0) / 8.
const SampleCase kSampleCases[] = {
    // Bilinear: s = 2u - 0.5; x = 0 is half way between texel -1 and texel 0.
    {"linear_wrap", D3DTEXF_LINEAR, D3DTADDRESS_WRAP, 0, 1, {120, 60, 0, 60, 120, 180, 240, 180}},
    {"linear_clamp", D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 0, 1, {0, 0, 0, 60, 120, 180, 240, 240}},
    {"anisotropic_is_bilinear_at_one", D3DTEXF_ANISOTROPIC, D3DTADDRESS_CLAMP, 0, 1, {0, 0, 0, 60, 120, 180, 240, 240}},
    {"point_wrap_repeats", D3DTEXF_POINT, D3DTADDRESS_WRAP, 0, 2, {0, 0, 240, 240, 0, 0, 240, 240}},
    {"point_clamp_holds_the_edge", D3DTEXF_POINT, D3DTADDRESS_CLAMP, 0, 2, {0, 0, 240, 240, 240, 240, 240, 240}},
    {"point_wrap_negative", D3DTEXF_POINT, D3DTADDRESS_WRAP, -1, 1, {0, 0, 240, 240, 0, 0, 240, 240}},
    {"point_clamp_negative", D3DTEXF_POINT, D3DTADDRESS_CLAMP, -1, 1, {0, 0, 0, 0, 0, 0, 240, 240}},
    {"point_mirror", D3DTEXF_POINT, D3DTADDRESS_MIRROR, 0, 2, {0, 0, 240, 240, 240, 240, 0, 0}},
};

class SampleTest : public TextureTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SampleTest, RowMatchesHandComputedTexels) {
  const SampleCase& c = GetParam();
  // The texture is one texel high, so v has no influence and all four rows must be equal.
  Com<IDirect3DTexture9> texture = MakeTexture(2, 1, {0xFF000000u, 0xFF0000F0u});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  Filter(c.filter);
  Address(c.address);
  // In linear_wrap, pixel 0 has s = -0.5: half of texel -1, which wraps round to the 240, and half
  // of texel 0, giving 120. Clamping turns texel -1 into texel 0 and gives 0. In point_mirror, u
  // from 1 to 2 runs backwards through the texels, hence 240, 240, 0, 0.
  Quad(0, 0, 8, 4, c.u0, 0, c.u1, 1);
  const std::vector<std::uint32_t> pixels = Pixels();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels[y * 8 + x], 0xFF000000u | c.row[x]) << "x " << x << " y " << y;
}

INSTANTIATE_TEST_SUITE_P(Filters, SampleTest, ::testing::ValuesIn(kSampleCases), CaseName<SampleCase>);

TEST_F(TextureTest, BilinearMixesFourTexelsWithEightBitWeights) {
  // 2x2 texels 0, 255 / 255, 0 in red at the centre of the four (weights 1/2 each way), and a
  // quarter of the way in (weights 3/4 and 1/4).
  Com<IDirect3DTexture9> texture = MakeTexture(2, 2, {0xFF000000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  Filter(D3DTEXF_LINEAR);
  // The pixels checked below have texel coordinates from 0 to 0.5, which lie between texels inside
  // the texture, so the address mode does not change them.
  Address(D3DTADDRESS_CLAMP);
  // The centre pixel (4, 2) maps to texel coordinates (2 * 4/8, 2 * 2/4) - 0.5 = (0.5, 0.5).
  Quad(0, 0, 8, 4, 0, 0, 1, 1);
  const std::vector<std::uint32_t> pixels = Pixels();
  EXPECT_EQ(pixels[2 * 8 + 4], 0xFF800000u);  // (255*2*128*128 + 32768) >> 16 = 128
  // Pixel (3, 2): s = 0.25, t = 0.5: red (255 * (192*128 + 64*128) ... ) = 128 as well by symmetry of t.
  EXPECT_EQ(pixels[2 * 8 + 3], 0xFF800000u);
  // Pixel (3, 1): s = 0.25, t = 0: texels (0, 0) and (1, 0) weighted 192 and 64: 255*64*256 >> 16 = 63.75 -> 64.
  EXPECT_EQ(pixels[1 * 8 + 3], 0xFF400000u);
}

// The textured vertices carry no diffuse colour, and Direct3D then uses opaque white, so
// multiplying by it returns the texel. The alpha of 0x80 is written as it is because blending is
// off by default.
TEST_F(TextureTest, ModulateWithoutVertexColourGivesTheTexel) {
  Com<IDirect3DTexture9> texture = MakeTexture(1, 1, {0x80123456u});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), S_OK);
  Quad(0, 0, 8, 4, 0, 0, 1, 1);
  for (std::uint32_t p : Pixels()) ASSERT_EQ(p, 0x80123456u);
}

TEST_F(TextureTest, StageOperationsCombineTexelAndFactor) {
  Com<IDirect3DTexture9> texture = MakeTexture(1, 1, {0xFF804020u});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080u), S_OK);
  // The texel's red is 0x80 = 128. Modulated by the factor's 128 it becomes 128 * 128 / 255 =
  // 64.25, so 0x40; added it becomes 256 and is held at 255. Only the colour operation changes
  // between cases, so alpha stays FF.
  struct {
    DWORD op;
    std::uint32_t expected;
  } cases[] = {
      {D3DTOP_MODULATE, 0xFF402010u},    // x * 128 / 255, rounded
      {D3DTOP_ADD, 0xFFFFC0A0u},         // x + 128, saturated
      {D3DTOP_SELECTARG2, 0xFF808080u},  // the factor
  };
  for (const auto& c : cases) {
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, c.op), S_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR), S_OK);
    // No clear separates the cases. Each quad lies at the same depth as the one before, and the
    // default LESSEQUAL is what lets it replace the old pixels.
    Quad(0, 0, 8, 4, 0, 0, 1, 1);
    EXPECT_EQ(Pixels()[0], c.expected) << c.op;
  }
}

// The quad of the viewer's default settings on an 800x600 display.
class ViewerQuadTest : public DeviceTest {
 protected:
  ViewerQuadTest() : DeviceTest(800, 600) {}
};

TEST_F(ViewerQuadTest, CornersAtSixteenTwelveCoverExactlyTheFramedPixels) {
  // Each texel carries its own position, the column in blue and the row in green, so a pixel value
  // tells which texel was sampled. Columns up to 255 and rows up to 191 each fit in a byte.
  std::vector<std::uint32_t> texels(256 * 192);
  for (UINT y = 0; y < 192; ++y)
    for (UINT x = 0; x < 256; ++x) texels[y * 256 + x] = 0xFF000000u | (y << 8) | x;
  Com<IDirect3DTexture9> texture = MakeTexture(256, 192, texels);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  for (DWORD filter : {D3DTEXF_NONE, D3DTEXF_LINEAR}) {
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter), S_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, filter), S_OK);
    // The quad is 783 - 16 = 767 pixels wide and 587 - 12 = 575 high, which are the denominators
    // of u and v below.
    Draw({{16, 12, 0, 1, 0, 0}, {783, 12, 0, 1, 1, 0}, {16, 587, 0, 1, 0, 1}, {783, 587, 0, 1, 1, 1}});
    const std::vector<std::uint32_t> pixels = Pixels();
    for (UINT y = 0; y < 600; ++y)
      for (UINT x = 0; x < 800; ++x) {
        const bool inside = x >= 16 && x <= 782 && y >= 12 && y <= 586;
        // The target was cleared to alpha 0 and the texels are all opaque, so a non-zero alpha
        // byte marks a drawn pixel.
        ASSERT_EQ((pixels[y * 800 + x] >> 24) != 0, inside) << x << "," << y;
      }
    // Only point sampling returns unmixed texels whose position can be read back.
    if (filter == D3DTEXF_NONE) {
      EXPECT_EQ(pixels[12 * 800 + 16], 0xFF000000u);  // texel (0, 0) at the top-left corner
      // Pixel 782 is at u = 766/767: texel 255; line 586 at v = 574/575: texel 191.
      EXPECT_EQ(pixels[586 * 800 + 782], 0xFF00BFFFu);
      // Pixel 19 is at u = 3/767, texel 1 = floor(768/767).
      EXPECT_EQ(pixels[12 * 800 + 19], 0xFF000001u);
      // Pixel 18 is at u = 2/767, texel floor(512/767) = 0, so the step to texel 1 comes between
      // columns 18 and 19.
      EXPECT_EQ(pixels[12 * 800 + 18], 0xFF000000u);
    }
  }
}

}  // namespace
}  // namespace d3d9_test

namespace d3d9_test {
namespace {

class MipTest : public DeviceTest {
 protected:
  // Matches the size of the top mip level, so a quad over the full target maps one texel to one
  // pixel.
  MipTest() : DeviceTest(8, 8) {}
};

TEST_F(MipTest, NearestLevelUnderMinificationAndTheTopLevelWithoutMipFilter) {
  // Level 0 red (8x8), level 1 green (4x4), level 2 blue (2x2), level 3 white.
  Com<IDirect3DTexture9> texture;
  // Levels 0 requests the whole chain, 8, 4, 2 and 1 pixels wide, which gives the count checked
  // next.
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
  ASSERT_EQ(texture->GetLevelCount(), 4u);
  const std::uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  for (UINT level = 0; level < 4; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), S_OK);
    // Each level halves the size: 8 >> 1 is 4 and 8 >> 3 is 1. Filling with the top level's size
    // would run past the smaller levels.
    const UINT size = 8u >> level;
    // Pitch is the distance between rows in bytes and may exceed the width of a row, so rows are
    // stepped on a byte pointer and only then indexed by texel.
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + locked.Pitch * static_cast<std::int32_t>(y))[x] = colours[level];
    ASSERT_EQ(texture->UnlockRect(level), S_OK);
  }
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
  struct {
    DWORD mipFilter, maxMipLevel;
    float size;  // the texture is drawn onto size x size pixels
    std::uint32_t expected;
  } cases[] = {
      {D3DTEXF_NONE, 0, 2, 0xFFFF0000u},   // no mip filter: always the top level
      {D3DTEXF_POINT, 0, 8, 0xFFFF0000u},  // one texel per pixel: the top level
      {D3DTEXF_POINT, 0, 4, 0xFF00FF00u},  // two texels per pixel: level 1
      {D3DTEXF_POINT, 0, 2, 0xFF0000FFu},  // four: level 2
      {D3DTEXF_POINT, 2, 8, 0xFF0000FFu},  // no level above 2 is used
      {D3DTEXF_POINT, 0, 1, 0xFFFFFFFFu},  // eight: the last level
  };
  // Drawing eight texels onto size pixels gives 8 / size texels per pixel, and each doubling moves
  // one level down the chain: 8 / 2 = 4 is level 2. A maximum level of 2 moves even the one-to-one
  // quad from level 0 to level 2.
  for (const auto& c : cases) {
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mipFilter), S_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, c.maxMipLevel), S_OK);
    // The quads differ in size, so the clear removes what an earlier case left.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
    Draw({{0, 0, 0, 1, 0, 0}, {c.size, 0, 0, 1, 1, 0}, {0, c.size, 0, 1, 0, 1}, {c.size, c.size, 0, 1, 1, 1}});
    // Pixel 0 is inside all of the quads, even the one of size 1, which covers nothing else.
    EXPECT_EQ(Pixels()[0], c.expected) << c.mipFilter << " " << c.maxMipLevel << " " << c.size;
  }
}

TEST_F(MipTest, TextureWithoutAlphaReadsOpaque) {
  Com<IDirect3DTexture9> texture;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
  // The top byte of the data is 0 and has to be ignored. Since the target is cleared to alpha 0,
  // the FF expected below can only come from the draw.
  FillTexture(texture.get(), 2, 2, {0x00112233u, 0x00112233u, 0x00112233u, 0x00112233u});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
  Draw({{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 1, 0}, {0, 8, 0, 1, 0, 1}, {8, 8, 0, 1, 1, 1}});
  for (std::uint32_t p : Pixels()) ASSERT_EQ(p, 0xFF112233u);
}

}  // namespace
}  // namespace d3d9_test

namespace d3d9_test {
namespace {

class BlendTest : public DeviceTest {
 protected:
  BlendTest() : DeviceTest(4, 4) {}
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
    // The background has a different value in each channel, so a swapped or wrongly masked channel
    // shows in the result.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060u, 1.0f, 0), S_OK);
  }
  void DrawTexel(std::uint32_t texel, float z = 0.5f) {
    // The member keeps hold of the texture after the helper returns, while it is still bound to
    // stage 0.
    texture_ = MakeTexture(1, 1, {texel});
    ASSERT_EQ(device->SetTexture(0, texture_.get()), S_OK);
    Draw({{0, 0, z, 1, 0, 0}, {4, 0, z, 1, 1, 0}, {0, 4, z, 1, 0, 1}, {4, 4, z, 1, 1, 1}});
  }
  Com<IDirect3DTexture9> texture_;
};

TEST_F(BlendTest, SourceAlphaOverTheTarget) {
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), S_OK);
  // With no separate alpha blending set, the two factors apply to the alpha channel as well, which
  // is why the result is not opaque.
  ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), S_OK);
  DrawTexel(0x80FFFFFFu);
  // Each channel: c * 128/255 + d * 127/255, each product rounded: 255 -> 128, 0x20 -> 16, 0x40 -> 32, 0x60 -> 48;
  // alpha 128 * 128/255 + 255 * 127/255 = 64 + 127.
  EXPECT_EQ(Pixels()[5], 0xBF90A0B0u);
}

TEST_F(BlendTest, AlphaTestRejectsColourAndDepth) {
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAREF, 0x80), S_OK);
  DrawTexel(0x80FF0000u, 0.25f);  // alpha 0x80 is not greater: nothing drawn
  EXPECT_EQ(Pixels()[0], 0xFF204060u);
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE), S_OK);
  // Green at 0.5 lies behind the 0.25 of the rejected quad, so it could not pass if that quad had
  // stored its depth.
  DrawTexel(0xFF00FF00u, 0.5f);  // the rejected pixels left the depth at 1.0
  EXPECT_EQ(Pixels()[0], 0xFF00FF00u);
}

TEST_F(BlendTest, WriteMaskKeepsTheMaskedChannels) {
  // Only red and alpha are let through, so 0x11 and 0xAA come from the texel while 0x40 and 0x60
  // stay from the background.
  ASSERT_EQ(device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA), S_OK);
  DrawTexel(0x11AABBCCu);
  EXPECT_EQ(Pixels()[0], 0x11AA4060u);
}

}  // namespace
}  // namespace d3d9_test

namespace d3d9_test {
namespace {

class GuardBandTest : public DeviceTest {
 protected:
  GuardBandTest() : DeviceTest(16, 16) {}
};

TEST_F(GuardBandTest, HugeTrianglesCoverTheTargetAndAbsurdOnesAreDropped) {
  Com<IDirect3DTexture9> texture = MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
  ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), S_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f, 0), S_OK);
  // Far off-screen corners; u runs 0..1 over a million pixels, so the target sees texel 0.
  Draw({{-500000, -500000, 0, 1, 0, 0}, {500000, -500000, 0, 1, 1, 0}, {-500000, 500000, 0, 1, 0, 1},
        {500000, 500000, 0, 1, 1, 1}});
  // Looks at the alpha only: both texels are opaque, so FF means drawn whichever texel or mixture
  // was sampled.
  for (std::uint32_t p : Pixels()) ASSERT_EQ(p >> 24, 0xFFu);
  // Beyond the guard band, or with texture coordinates far past what the planes hold: nothing.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f, 0), S_OK);
  // Corners at 500000 were drawn above and corners at 3000000 must not be, so the limit has to lie
  // between the two.
  Draw({{-3e6f, -3e6f, 0, 1, 0, 0}, {3e6f, -3e6f, 0, 1, 1, 0}, {-3e6f, 3e6f, 0, 1, 0, 1}});
  Draw({{0, 0, 0, 1, 0, 0}, {16, 0, 0, 1, 1e9f, 0}, {0, 16, 0, 1, 0, 1}});
  // A NaN compares false with every number, so a check that only asks whether a coordinate is too
  // large would let it through.
  Draw({{0, 0, 0, 1, std::numeric_limits<float>::quiet_NaN(), 0}, {16, 0, 0, 1, 1, 0}, {0, 16, 0, 1, 0, 1}});
  // One check serves all three draws, because a pixel from any of them would have an alpha of FF.
  for (std::uint32_t p : Pixels()) ASSERT_EQ(p, 0u);
}

}  // namespace
}  // namespace d3d9_test
