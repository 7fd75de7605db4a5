// The command line of the viewer and of the render tool: one parser, one set of options.
//
//   quillmesh [OPTION]... [FILE]...
//   quillmesh-render [OPTION]... [FOLDER | FILE...]
//
// GNU conventions: "--name value" and "--name=value", short options combined ("-ph") with a
// value attached or following ("-ofile", "-o file"), "--" ends the options. Option values are
// checked strictly, unlike the settings file's: a value out of range is an error, never a default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/settings.h"

enum class Program { Viewer, Render };

// Values given on the command line for this run; each one set wins over the settings file.
struct SettingOverrides {
  std::optional<std::uint16_t> width, height;
  std::optional<std::uint8_t> frequency;
  std::optional<std::uint8_t> texturemode, filter, blinkmode, gamma_bright_on, gamma_bright_off;
  std::optional<std::uint8_t> hold;
  std::optional<std::uint16_t> phase_guard;
  std::optional<std::uint8_t> window, aspect, recover, border;
  // --mode desktop: the mode the display shows now, whatever width, height and frequency say.
  bool desktopMode = false;
  std::optional<std::uint8_t> palette, cadence;

  bool operator==(const SettingOverrides&) const = default;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  SettingOverrides overrides;
  bool pair = false;   // consecutive single screens make one pair
  bool stats = false;  // the viewer's frame accounting on stderr, once a second
  std::vector<std::string> files;

  // The render tool's own.
  std::string prefix = "./quillmesh";
  bool pictures = false;   // the textures as built, instead of the display's frames
  bool plainMix = false;   // the plain average of the stored values instead of linear light
  int zoom = 1;            // each pixel of the written files as zoom × zoom
  std::string animation;   // "" for none
  int jobs = 0;            // threads that render and encode; 0: one per core
  bool flickerMap = false;    // PREFIX-flicker.png beside the three files
  bool flickerScore = false;  // one line of flicker score per picture on stdout
  bool sheet = false;         // PREFIX-sheet.png: screens, mix and flicker map side by side
  int thumbnail = 0;       // --thumbnail SIZE: one preview of at most SIZE x SIZE; 0 for none

  bool operator==(const CommandLine&) const = default;
};

inline constexpr int kMaxZoom = 16;
inline constexpr int kMaxJobs = 1024;
inline constexpr int kMaxThumbnail = 4096;

// Fills *parsed from the arguments after the program name; false with one line in *error (no
// program name, no newline) naming the option and what it needs. *parsed is left alone then.
bool ParseCommandLine(Program program, const std::vector<std::string>& arguments, CommandLine* parsed,
                      std::string* error);

// Writes every value that overrides holds into *settings, after LoadSettings.
void ApplyOverrides(const SettingOverrides& overrides, ViewerSettings* settings);

// --help: every option of that program, its operands, the viewer's keys and the exit status.
std::string HelpText(Program program);

// --version: the program's name and version, one line.
std::string VersionText(Program program);
