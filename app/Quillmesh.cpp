#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/d3d9/display/sdl2/sdl2_display.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  if (!ParseCommandLine(Program::Viewer, arguments, &Arguments, &error)) {
    std::fprintf(stderr, "quillmesh: %s\n", error.c_str());
    return 2;
  }
  if (Arguments.help || Arguments.version) {
    std::fputs((Arguments.help ? HelpText(Program::Viewer) : VersionText(Program::Viewer)).c_str(), stdout);
    return 0;
  }
  if (!Application->Initialize()) {
    std::fprintf(stderr, "quillmesh: cannot open a display: %s\n", Application->InitError().c_str());
    return 1;
  }
  Application->SetTitle(kApplicationTitle);
  if (!OpenPictureList()) return 1;
  std::shared_ptr<FrameStats> stats;
  if (Arguments.stats) {
    stats = std::make_shared<FrameStats>(std::cerr);
    d3d9::SetDisplayFactory(stats->Counting(d3d9::CreateSdl2Display));
  }
  Application->CreateForm(form1);
  form1->Stats = stats;
  Application->Run();
  return 0;
}
