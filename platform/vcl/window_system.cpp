#include "platform/vcl/window_system.h"

#include "platform/vcl/default_window_system.h"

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
  return CreateDefaultWindowSystem();
}

}  // namespace vcl
