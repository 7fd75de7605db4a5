// The command line of quillmesh-render.
#pragma once

#include <string>
#include <vector>

#include "tools/render/rgb_image.h"

struct RenderOptions {
  std::string folder;                // "" means the executable's own folder
  std::string prefix = "./quillmesh";
  bool pictures = false;             // the textures as built, instead of the display's frames
  int scale = 1;
  MixMode mix = MixMode::Linear;
  bool help = false;
  std::string animation;             // "" for none; else the animated PNG of one cycle
};

inline constexpr int kMaxScale = 16;

// Fills *options from the arguments after the program name; false with a one-line reason in
// *error for an unknown option, a missing or malformed value, or more than one folder.
bool ParseRenderOptions(const std::vector<std::string>& arguments, RenderOptions* options, std::string* error);

// The --help text: every option, the files read and written, the exit status.
std::string RenderHelpText();

// The three files one run writes, in this order: frame A, frame B, the mix.
std::string FramePath(const std::string& prefix, char which);
std::string MixPath(const std::string& prefix);
