// quillmesh-render as a function: arguments after the program name in, exit status out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

inline constexpr int kExitWritten = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunRender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
