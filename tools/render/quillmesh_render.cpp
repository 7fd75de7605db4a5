#include <iostream>
#include <string>
#include <vector>

#include "tools/render/render_main.h"
#include "tools/render/stop_signals.h"

int main(int argc, char** argv) {
  InstallStopSignalHandlers();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunRender(arguments, std::cout, std::cerr);
}
