// The viewer's settings file and the picture geometry derived from it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class TCustomIniFile;

// One field per key of the settings file; each value is read as a signed 32-bit integer and
// keeps only its low 16 or 8 bits, without range checks or clamping.
struct ViewerSettings {
  std::uint16_t width = 800;
  std::uint16_t height = 600;
  std::uint8_t frequency = 60;
  std::uint8_t texturemode = 1;
  std::uint8_t filter = 0;
  std::uint8_t blinkmode = 0;
  std::uint8_t gamma_bright_on = 225;
  std::uint8_t gamma_bright_off = 216;

  // Keys beyond the original eight. Each default keeps the viewer as it was without them.
  std::uint8_t hold = 1;           // refreshes each picture stays on screen
  std::uint16_t phase_guard = 0;   // seconds between LCD phase swaps; 0 is off
  std::uint8_t window = 0;         // 1: an ordinary desktop window instead of the full display
  std::uint8_t aspect = 0;         // 1: one whole scale in both directions, square pixels
  std::uint8_t recover = 0;        // 1: the picture comes back after the display was lost
  std::uint8_t border = 0;         // 1: margins in the screens' border colours, where a file has them
  std::uint8_t palette = 0;        // PaletteName: the levels the screens and their mix are shown in
  std::uint8_t cadence = 0;        // CadenceName: 1 chooses hold and phase guard for an LCD panel
};

// A picture's size in screen pixels: 256 × 192 for a screen, larger for border, hi-res and
// character art.
struct Canvas {
  int width = 256;
  int height = 192;
  friend bool operator==(const Canvas&, const Canvas&) = default;
};

// Picture size (whole multiples of 256 and 192, chosen independently) and its centring offsets,
// in display pixels.
struct DisplayGeometry {
  std::int32_t W = 0, H = 0, X0 = 0, Y0 = 0;
};

inline constexpr const char* kSettingsFileName = "tessmora.ini";
inline constexpr const char* kSettingsSection = "SETTINGS";

// The key's value as one of names (matched without regard to case, giving its place) or as a
// number keeping its low 8 bits; a missing key, or text that is neither, gives fallback.
std::uint8_t ReadNamedValue(const TCustomIniFile& ini, const char* key, std::span<const std::string_view> names,
                            std::uint8_t fallback);

// Reads kSettingsFileName from executableFolder (which ends with its separator). A missing or
// unreadable file, a missing key or a value that is not a number gives that key's default.
ViewerSettings LoadSettings(const std::string& executableFolder);

// What a settings file holds, read whole once: its bytes, or nothing where it cannot be read as
// a file (missing, a folder, a device).
using SettingsFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The same settings from one read of the file, by read where given (the file system's otherwise),
// for a program that starts the viewer many times over and reads its settings once: LoadSettings
// reads the file again for each key, as the viewer does at its start-up.
ViewerSettings LoadSettingsOnce(const std::string& executableFolder, const SettingsFileReader& read = {});

// The picture on the display mode of the settings.
DisplayGeometry ComputeGeometry(const ViewerSettings& settings);

// The picture on an area of width × height pixels (a window's client area), centred. The two
// scales are whole and chosen independently, or with "aspect" set, both the smaller of them, so
// that screen pixels stay square: 1920 × 1080 gives 1280 × 960 at (320, 60).
DisplayGeometry ComputeGeometry(const ViewerSettings& settings, std::int32_t width, std::int32_t height);

// The same for a picture of its own canvas: whole multiples of its width and height (a 384 × 304
// border picture on 1920 × 1080 is 1152 × 912 at scale 3 with "aspect"); the 256 × 192 canvas
// gives what the two above give.
DisplayGeometry ComputeGeometry(const ViewerSettings& settings, std::int32_t width, std::int32_t height,
                                const Canvas& canvas);
