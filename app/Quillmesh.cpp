#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/sdl2/sdl2_display.h"
#include "platform/rtl/ErrorLines.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/sdl2/sdl2_window_system.h"
#include "platform/vcl/window_system.h"

namespace {

// The viewer writes no file and starts no program. Left alone, Mesa keeps a shader cache in the
// user's cache folder, and D-Bus starts a session bus for a process that finds none; both read
// these before SDL loads them.
void KeepToItself() {
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Ended by a signal: the forms are gone and the display given back; the parent learns of the
// signal as if nothing had caught it.
void RaiseQuitSignal() {
  if (const int signal = Application->QuitSignal(); signal != 0) {
    Application->CloseWindowSystem();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(Program::Viewer, arguments, &line, &error)) {
    std::fprintf(stderr, "quillmesh: %s\n", EscapeControlCharacters(error).c_str());
    return 2;
  }
  if (line.help || line.version) {
    const std::string text = line.help ? HelpText(Program::Viewer) : VersionText(Program::Viewer);
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      WriteErrorLine(std::string("cannot write the standard output: ") + std::strerror(errno));
      return 1;
    }
    return 0;
  }
  std::string folder, reason;
  if (!FindExecutableFolder(&folder, &reason)) {
    WriteErrorLine(reason);
    return 1;
  }
  KeepToItself();
  // The viewer's window system and display are SDL2's; --stats counts the display's presents.
  vcl::SetWindowSystemFactory(vcl::CreateSdl2WindowSystem);
  if (!Application->Initialize()) {
    // The error names the display tried, which the environment gives and may hold anything.
    const std::string why = EscapeControlCharacters(Application->InitError());
    std::fprintf(stderr, "quillmesh: cannot open a display: %s\n", why.c_str());
    return 1;
  }
  Application->SetTitle(kApplicationTitle);
  PictureList pictures;
  if (!OpenPictureList(line, &pictures)) {
    // A stop signal while the box was up waits in the queue; it ends the program as anywhere else.
    Application->ProcessMessages();
    RaiseQuitSignal();
    return 1;
  }
  std::shared_ptr<FrameStats> stats;
  if (line.stats) stats = std::make_shared<FrameStats>(std::cerr);
  const d3d9::DisplayFactory display = d3d9::CreateSdl2Display;
  d3d9::SetDisplayFactory(stats ? stats->Counting(display) : display);
  Application->CreateForm(form1, std::move(line), std::move(pictures));
  form1->Stats = stats;
  const bool startUpFailed = form1->StartUpFailed();
  Application->Run();
  RaiseQuitSignal();
  return startUpFailed ? 1 : 0;
}
