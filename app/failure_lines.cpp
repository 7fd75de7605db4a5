#include "app/failure_lines.h"

#include <algorithm>
#include <cstdio>

#include "platform/d3d9/d3d9.h"

namespace {

// What a user can do about a missing mode.
constexpr const char* kModeHelp =
    " (--mode WIDTHxHEIGHT[@HZ] takes a mode it has, --mode desktop its current one, --window a window)";

// More would not fit one line of a terminal.
constexpr std::size_t kModesListed = 8;

std::string ModeText(unsigned width, unsigned height, unsigned rate) {
  std::string text = std::to_string(width) + "x" + std::to_string(height);
  if (rate != 0) text += " at " + std::to_string(rate) + " Hz";
  return text;
}

std::string SettingsModeText(const ViewerSettings& settings) {
  return ModeText(settings.width, settings.height, settings.frequency);
}

std::string ResultText(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
  return std::string("result ") + code;
}

}  // namespace

std::string NoSuchModeLine(const ViewerSettings& settings, const std::vector<d3d9::DisplayMode>& offered) {
  std::string line = "the display has no " + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
                     " mode at " + std::to_string(settings.frequency) + " Hz";
  const std::vector<d3d9::DisplayMode> listed = d3d9::UniqueModes(offered);
  const std::size_t shown = std::min(listed.size(), kModesListed);
  for (std::size_t i = 0; i < shown; ++i) {
    line += i == 0 ? " (it has: " : ", ";
    line += ModeText(listed[i].width, listed[i].height, listed[i].refreshRate);
  }
  if (listed.size() > shown) line += ", \u2026";
  if (!listed.empty()) line += ")";
  return line;
}

std::vector<d3d9::DisplayMode> OfferedModes(IDirect3D9& direct3d) {
  std::vector<d3d9::DisplayMode> modes;
  const UINT count = direct3d.GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    if (SUCCEEDED(direct3d.EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode)))
      modes.push_back({mode.Width, mode.Height, mode.RefreshRate});
  }
  return modes;
}

std::vector<std::string> StartUpFailureLines(const ViewerSettings& settings, const DisplayGeometry& geometry,
                                             HRESULT initResult, bool texturesMade,
                                             const std::vector<d3d9::DisplayMode>& offered, const Canvas& canvas) {
  if (initResult == D3DERR_NOTAVAILABLE) return {NoSuchModeLine(settings, offered) + "; the picture stays black" + kModeHelp};
  if (FAILED(initResult)) {
    return {"the display cannot be taken in " + SettingsModeText(settings) + " (" + ResultText(initResult) +
            "); the picture stays black"};
  }
  std::vector<std::string> lines;
  if (!texturesMade) {
    const unsigned n = settings.texturemode;
    if (n == 0) {
      lines.push_back("texturemode 0 makes an empty texture; the picture is blank");
    } else {
      lines.push_back("texturemode " + std::to_string(n) + " asks for textures of " + std::to_string(256 * n) + "x" +
                      std::to_string(192 * n) + ", which the device cannot make; the picture is blank");
    }
  }
  const bool screen = canvas == Canvas{};
  if (geometry.W == 0)
    lines.push_back("width " + std::to_string(settings.width) + " is narrower than " +
                    (screen ? std::string("one screen") : "the picture's canvas") + " of " + std::to_string(canvas.width) +
                    " pixels; the picture is blank");
  if (geometry.H == 0)
    lines.push_back("height " + std::to_string(settings.height) + " is lower than " +
                    (screen ? std::string("one screen") : "the picture's canvas") + " of " + std::to_string(canvas.height) +
                    " lines; the picture is blank");
  return lines;
}

std::string FrameFailureLine(HRESULT result) {
  const std::string what = result == D3DERR_DEVICELOST ? "the display was lost (the window left full-screen)"
                                                        : "a frame failed (" + ResultText(result) + ")";
  return what + "; the picture stays stopped until Esc ends the program";
}
