#include "platform/vcl/window_system.h"

#include "platform/vcl/sdl2/sdl2_window_system.h"

namespace vcl {
namespace {

WindowSystemFactory& Factory() {
  static WindowSystemFactory factory;
  return factory;
}

}  // namespace

void SetWindowSystemFactory(WindowSystemFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<WindowSystem> CreateWindowSystem() {
  if (Factory()) return Factory()();
  return CreateSdl2WindowSystem();
}

}  // namespace vcl
