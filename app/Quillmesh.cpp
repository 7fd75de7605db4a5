#include <cstdio>
#include <string>
#include <vector>

#include "app/Unit1.h"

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
  Application->CreateForm(form1);
  Application->Run();
  return 0;
}
