#include "platform/vcl/window_system.h"

namespace vcl {
namespace {

WindowSystemFactory& Factory() {
  static WindowSystemFactory factory;
  return factory;
}

}  // namespace

void SetWindowSystemFactory(WindowSystemFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<WindowSystem> CreateWindowSystem() {
  return Factory() ? Factory()() : nullptr;
}

}  // namespace vcl
