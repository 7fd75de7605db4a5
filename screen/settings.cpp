#include "screen/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/rtl/IniFiles.h"
#include "screen/cadence.h"
#include "screen/palette.h"

namespace {

ViewerSettings SettingsOf(const TCustomIniFile& ini) {
  const ViewerSettings defaults;
  ViewerSettings settings;
  // Each value keeps only the field's low bits: the record is filled by plain truncation.
  const auto read16 = [&](const char* key, std::uint16_t fallback) {
    return static_cast<std::uint16_t>(ini.ReadInteger(kSettingsSection, key, fallback));
  };
  const auto read8 = [&](const char* key, std::uint8_t fallback) {
    return static_cast<std::uint8_t>(ini.ReadInteger(kSettingsSection, key, fallback));
  };
  settings.width = read16("width", defaults.width);
  settings.height = read16("height", defaults.height);
  settings.frequency = read8("frequency", defaults.frequency);
  settings.texturemode = read8("texturemode", defaults.texturemode);
  settings.filter = read8("filter", defaults.filter);
  settings.blinkmode = read8("blinkmode", defaults.blinkmode);
  settings.gamma_bright_on = read8("gamma_bright_on", defaults.gamma_bright_on);
  settings.gamma_bright_off = read8("gamma_bright_off", defaults.gamma_bright_off);
  settings.hold = read8("hold", defaults.hold);
  settings.phase_guard = read16("phase_guard", defaults.phase_guard);
  settings.window = read8("window", defaults.window);
  settings.aspect = read8("aspect", defaults.aspect);
  settings.recover = read8("recover", defaults.recover);
  settings.border = read8("border", defaults.border);
  settings.palette = ReadNamedValue(ini, "palette", kPaletteNames, defaults.palette);
  settings.cadence = ReadNamedValue(ini, "cadence", kCadenceNames, defaults.cadence);
  return settings;
}

}  // namespace

ViewerSettings LoadSettings(const std::string& executableFolder) {
  return SettingsOf(TIniFile(executableFolder + kSettingsFileName));
}

ViewerSettings LoadSettingsOnce(const std::string& executableFolder, const SettingsFileReader& read) {
  const std::string path = executableFolder + kSettingsFileName;
  return SettingsOf(read ? TMemIniFile(path, read(path)) : TMemIniFile(path));
}

std::uint8_t ReadNamedValue(const TCustomIniFile& ini, const char* key, std::span<const std::string_view> names,
                            std::uint8_t fallback) {
  const std::string text = ini.ReadString(kSettingsSection, key, "");
  std::uint8_t place = 0;
  for (const std::string_view wanted : names) {
    if (text.size() == wanted.size() &&
        std::equal(text.begin(), text.end(), wanted.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return place;
    }
    ++place;
  }
  return static_cast<std::uint8_t>(StrToIntDef(text, fallback));
}

DisplayGeometry ComputeGeometry(const ViewerSettings& settings) {
  return ComputeGeometry(settings, settings.width, settings.height);
}

DisplayGeometry ComputeGeometry(const ViewerSettings& settings, std::int32_t width, std::int32_t height) {
  return ComputeGeometry(settings, width, height, Canvas{});
}

DisplayGeometry ComputeGeometry(const ViewerSettings& settings, std::int32_t width, std::int32_t height,
                                const Canvas& canvas) {
  DisplayGeometry geometry;
  if (canvas.width <= 0 || canvas.height <= 0) return geometry;
  std::int32_t scaleX = width / canvas.width;
  std::int32_t scaleY = height / canvas.height;
  if (settings.aspect != 0) scaleX = scaleY = std::min(scaleX, scaleY);
  geometry.W = scaleX * canvas.width;
  geometry.H = scaleY * canvas.height;
  geometry.X0 = (width - geometry.W) / 2;
  geometry.Y0 = (height - geometry.H) / 2;
  return geometry;
}
