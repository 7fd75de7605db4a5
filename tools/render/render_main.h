// quillmesh-render as a function: arguments after the program name in, exit status out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "screen/settings.h"

inline constexpr int kExitWritten = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The settings file is read once for the whole run, by readSettings where given.
int RunRender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              const SettingsFileReader& readSettings = {});
