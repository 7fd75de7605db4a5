#include "screen/settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/scratch/temp_folder.h"

// In the global namespace, where lookup for ViewerSettings finds them.
static bool operator==(const ViewerSettings& a, const ViewerSettings& b) {
  return a.width == b.width && a.height == b.height && a.frequency == b.frequency && a.texturemode == b.texturemode &&
         a.filter == b.filter && a.blinkmode == b.blinkmode && a.gamma_bright_on == b.gamma_bright_on &&
         a.gamma_bright_off == b.gamma_bright_off && a.hold == b.hold && a.phase_guard == b.phase_guard &&
         a.window == b.window && a.aspect == b.aspect && a.recover == b.recover && a.border == b.border &&
         a.palette == b.palette && a.cadence == b.cadence;
}

static std::ostream& operator<<(std::ostream& out, const ViewerSettings& s) {
  return out << "{width " << s.width << ", height " << s.height << ", frequency " << int{s.frequency}
             << ", texturemode " << int{s.texturemode} << ", filter " << int{s.filter} << ", blinkmode "
             << int{s.blinkmode} << ", on " << int{s.gamma_bright_on} << ", off " << int{s.gamma_bright_off} << ", hold " << int{s.hold}
             << ", phase_guard " << s.phase_guard << ", window " << int{s.window} << ", aspect " << int{s.aspect}
             << ", recover " << int{s.recover} << ", border " << int{s.border} << ", palette " << int{s.palette}
             << ", cadence " << int{s.cadence} << "}";
}

namespace {

ViewerSettings With(void (*change)(ViewerSettings&)) {
  ViewerSettings settings;
  change(settings);
  return settings;
}

struct SettingsCase {
  const char* name;
  const char* file;  // nullptr: no settings file at all
  ViewerSettings expected;
};

class LoadSettingsCase : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(LoadSettingsCase, ReadsEachKeyIntoItsField) {
  const SettingsCase& c = GetParam();
  qmtest::TempFolder folder;
  if (c.file != nullptr) folder.Write(kSettingsFileName, c.file);
  EXPECT_EQ(LoadSettings(folder.Folder()), c.expected);
  EXPECT_EQ(LoadSettingsOnce(folder.Folder()), c.expected) << "read once";
}

const SettingsCase kSettingsCases[] = {
    {"no_file", nullptr, ViewerSettings{}},
    {"empty_file", "", ViewerSettings{}},
    {"other_section_only", "[VIEWER]\nwidth=1024\n", ViewerSettings{}},
    {"every_key",
     "[SETTINGS]\nwidth=1920\nheight=1080\nfrequency=75\ntexturemode=4\nfilter=2\nblinkmode=1\n"
     "gamma_bright_on=255\ngamma_bright_off=192\n",
     ViewerSettings{1920, 1080, 75, 4, 2, 1, 255, 192}},
    {"section_and_key_case", "[settings]\nWIDTH=1024\nHeight=768\n", With([](ViewerSettings& s) {
       s.width = 1024;
       s.height = 768;
     })},
    {"quotes_and_spaces", "[SETTINGS]\n  width =  \"1280\"  \nheight='1024'\n", With([](ViewerSettings& s) {
       s.width = 1280;
       s.height = 1024;
     })},
    {"comments", "[SETTINGS]\n;width=1\n; texturemode=3\ntexturemode=2\n",
     With([](ViewerSettings& s) { s.texturemode = 2; })},
    {"crlf_and_bom", "\xEF\xBB\xBF[SETTINGS]\r\nfilter=1\r\nblinkmode=2\r\n", With([](ViewerSettings& s) {
       s.filter = 1;
       s.blinkmode = 2;
     })},
    {"hex_forms", "[SETTINGS]\ntexturemode=0x02\nfilter=$1\nblinkmode=X2\nwidth=$400\nheight=0X300\n",
     With([](ViewerSettings& s) {
       s.texturemode = 2;
       s.filter = 1;
       s.blinkmode = 2;
       s.width = 1024;
       s.height = 768;
     })},
    {"keys_beyond_the_first_eight",
     "[SETTINGS]\nhold=2\nphase_guard=$12C\nwindow=1\naspect=1\nrecover=1\nborder=1\n", With([](ViewerSettings& s) {
       s.hold = 2;
       s.phase_guard = 300;
       s.window = 1;
       s.aspect = 1;
       s.recover = 1;
       s.border = 1;
     })},
    {"keys_beyond_the_first_eight_keep_low_bits", "[SETTINGS]\nhold=258\nphase_guard=65537\nwindow=x\n",
     With([](ViewerSettings& s) {
       s.hold = 2;
       s.phase_guard = 1;
     })},
    {"palette_and_cadence_by_name", "[SETTINGS]\npalette=Pulsar\ncadence=lcd\n", With([](ViewerSettings& s) {
       s.palette = 2;
       s.cadence = 1;
     })},
    {"palette_and_cadence_by_number", "[SETTINGS]\npalette=$103\ncadence=1\n", With([](ViewerSettings& s) {
       s.palette = 3;
       s.cadence = 1;
     })},
    {"palette_and_cadence_unknown_names_give_defaults", "[SETTINGS]\npalette=srgbx\ncadence=crt\n",
     ViewerSettings{}},
    {"dollar_two", "[SETTINGS]\ntexturemode=$2\n", With([](ViewerSettings& s) { s.texturemode = 2; })},
    {"not_numbers_give_defaults",
     "[SETTINGS]\nfilter=linear\nwidth=800px\nheight=\nfrequency=6 0\ntexturemode=1.5\n", ViewerSettings{}},
    {"overflow_gives_default", "[SETTINGS]\nwidth=2147483648\nheight=$100000000\nfrequency=99999999999\n",
     ViewerSettings{}},
    {"field_keeps_low_bits",
     "[SETTINGS]\nfrequency=316\nwidth=-1\nheight=65536\ngamma_bright_on=300\ngamma_bright_off=-40\n",
     With([](ViewerSettings& s) {
       s.frequency = 60;
       s.width = 65535;
       s.height = 0;
       s.gamma_bright_on = 44;
       s.gamma_bright_off = 216;
     })},
    {"wrapped_hex_then_truncated", "[SETTINGS]\nwidth=$FFFFFFFF\ntexturemode=$FFFFFF03\n",
     With([](ViewerSettings& s) {
       s.width = 65535;
       s.texturemode = 3;
     })},
    {"first_key_wins", "[SETTINGS]\nwidth=1024\nwidth=640\n", With([](ViewerSettings& s) { s.width = 1024; })},
    {"first_section_wins", "[SETTINGS]\nwidth=1024\n[SETTINGS]\nheight=768\n",
     With([](ViewerSettings& s) { s.width = 1024; })},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoadSettingsCase, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(LoadSettings, FolderInPlaceOfTheFileGivesDefaults) {
  qmtest::TempFolder folder;
  ASSERT_EQ(::mkdir((folder.Folder() + kSettingsFileName).c_str(), 0755), 0);
  EXPECT_EQ(LoadSettings(folder.Folder()), ViewerSettings{});
  EXPECT_EQ(LoadSettingsOnce(folder.Folder()), ViewerSettings{});
}

TEST(LoadSettings, UnreadableFileGivesDefaults) {
  // A settings file that names itself as the folder: open succeeds only on a folder.
  qmtest::TempFolder folder;
  folder.Write(kSettingsFileName, "[SETTINGS]\nwidth=1024\n");
  EXPECT_EQ(LoadSettings(folder.Folder() + kSettingsFileName + "/"), ViewerSettings{});
  EXPECT_EQ(LoadSettingsOnce(folder.Folder() + kSettingsFileName + "/"), ViewerSettings{});
}

struct GeometryCase {
  std::uint16_t width, height;
  DisplayGeometry expected;
  std::uint8_t aspect = 0;
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, WholeMultiplesCentred) {
  ViewerSettings settings;
  settings.width = GetParam().width;
  settings.height = GetParam().height;
  settings.aspect = GetParam().aspect;
  const DisplayGeometry& e = GetParam().expected;
  for (const DisplayGeometry& g : {ComputeGeometry(settings), ComputeGeometry(settings, settings.width, settings.height)}) {
    EXPECT_EQ(g.W, e.W);
    EXPECT_EQ(g.H, e.H);
    EXPECT_EQ(g.X0, e.X0);
    EXPECT_EQ(g.Y0, e.Y0);
  }
}

const GeometryCase kGeometryCases[] = {
    {800, 600, {768, 576, 16, 12}},
    {1024, 768, {1024, 768, 0, 0}},
    {1280, 1024, {1280, 960, 0, 32}},
    {1920, 1080, {1792, 960, 64, 60}},
    {200, 100, {0, 0, 100, 50}},
    {255, 191, {0, 0, 127, 95}},
    {256, 192, {256, 192, 0, 0}},
    {0, 0, {0, 0, 0, 0}},
    {65535, 65535, {65280, 65472, 127, 31}},
    // "aspect": one scale, the smaller, in both directions.
    {1920, 1080, {1280, 960, 320, 60}, 1},
    {800, 600, {768, 576, 16, 12}, 1},
    {1280, 1024, {1280, 960, 0, 32}, 1},
    {1024, 1024, {1024, 768, 0, 128}, 1},
    {3840, 800, {1024, 768, 1408, 16}, 255},
    {200, 1000, {0, 0, 100, 500}, 1},
    {65535, 65535, {65280, 48960, 127, 8287}, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, Geometry, ::testing::ValuesIn(kGeometryCases));

TEST(GeometryInArea, FollowsTheAreaNotTheDisplayMode) {
  ViewerSettings settings;  // 800 x 600
  const DisplayGeometry g = ComputeGeometry(settings, 1000, 500);
  EXPECT_EQ(g.W, 768);
  EXPECT_EQ(g.H, 384);
  EXPECT_EQ(g.X0, 116);
  EXPECT_EQ(g.Y0, 58);
  settings.aspect = 1;
  const DisplayGeometry square = ComputeGeometry(settings, 1000, 500);
  EXPECT_EQ(square.W, 512);
  EXPECT_EQ(square.H, 384);
  EXPECT_EQ(square.X0, 244);
  EXPECT_EQ(square.Y0, 58);
}

struct CanvasGeometryCase {
  Canvas canvas;
  int width, height, aspect;
  DisplayGeometry expected;
};

class CanvasGeometry : public ::testing::TestWithParam<CanvasGeometryCase> {};

TEST_P(CanvasGeometry, WholeMultiplesOfTheCanvasCentred) {
  ViewerSettings settings;
  settings.aspect = static_cast<std::uint8_t>(GetParam().aspect);
  const DisplayGeometry g = ComputeGeometry(settings, GetParam().width, GetParam().height, GetParam().canvas);
  const DisplayGeometry& e = GetParam().expected;
  EXPECT_EQ(std::vector<int>({g.W, g.H, g.X0, g.Y0}), std::vector<int>({e.W, e.H, e.X0, e.Y0}));
}

const CanvasGeometryCase kCanvasGeometryCases[] = {
    {{256, 192}, 1920, 1080, 0, {1792, 960, 64, 60}},   // as the designed geometry
    {{384, 304}, 1920, 1080, 1, {1152, 912, 384, 84}},  // a border picture at scale 3
    {{384, 304}, 1920, 1080, 0, {1920, 912, 0, 84}},
    {{512, 384}, 1920, 1080, 0, {1536, 768, 192, 156}},  // hi-res
    {{512, 384}, 800, 600, 0, {512, 384, 144, 108}},
    {{384, 304}, 320, 240, 0, {0, 0, 160, 120}},  // larger than the display: nothing to place
    {{40, 24}, 100, 100, 1, {80, 48, 10, 26}},     // character cells
};

INSTANTIATE_TEST_SUITE_P(Cases, CanvasGeometry, ::testing::ValuesIn(kCanvasGeometryCases));

}  // namespace
