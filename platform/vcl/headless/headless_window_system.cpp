#include "platform/vcl/headless/headless_window_system.h"

#include <cstdint>

namespace vcl {

HeadlessWindow* HeadlessWindowState::Find(WindowId window) {
  const auto found = windows.find(window);
  return found != windows.end() ? &found->second : nullptr;
}

HeadlessWindowSystem::HeadlessWindowSystem(std::shared_ptr<HeadlessWindowState> state) : state_(std::move(state)) {}

bool HeadlessWindowSystem::Open(std::string* error) {
  if (!state_->openError.empty()) {
    *error = state_->openError;
    return false;
  }
  state_->open = true;
  return true;
}

void HeadlessWindowSystem::Close() {
  state_->open = false;
  state_->windows.clear();
  state_->focused = 0;
}

WindowId HeadlessWindowSystem::CreateWindow(const WindowDesc& desc) {
  if (!state_->open) return 0;
  const WindowId id = state_->nextId++;
  HeadlessWindow& window = state_->windows[id];
  window.desc = desc;
  window.caption = desc.caption;
  window.icon = desc.icon;
  window.size = {desc.width, desc.height};
  window.position = {desc.left, desc.top};
  if (desc.centred) window.position = {(state_->desktop.x - desc.width) / 2, (state_->desktop.y - desc.height) / 2};
  window.bordered = desc.bordered;
  window.resizable = desc.resizable;
  window.alwaysOnTop = desc.alwaysOnTop;
  window.state = desc.show;
  return id;
}

void HeadlessWindowSystem::DestroyWindow(WindowId window) {
  if (state_->focused == window) state_->focused = 0;
  state_->windows.erase(window);
}

HWND HeadlessWindowSystem::Handle(WindowId window) {
  if (state_->Find(window) == nullptr) return nullptr;
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

void HeadlessWindowSystem::SetCaption(WindowId window, const std::string& caption) {
  if (HeadlessWindow* w = state_->Find(window)) w->caption = caption;
}

void HeadlessWindowSystem::SetIcon(WindowId window, const WindowIcon& icon) {
  if (HeadlessWindow* w = state_->Find(window)) w->icon = icon;
}

void HeadlessWindowSystem::SetBordered(WindowId window, bool bordered) {
  if (HeadlessWindow* w = state_->Find(window)) w->bordered = bordered;
}

void HeadlessWindowSystem::SetResizable(WindowId window, bool resizable) {
  if (HeadlessWindow* w = state_->Find(window)) w->resizable = resizable;
}

void HeadlessWindowSystem::SetAlwaysOnTop(WindowId window, bool onTop) {
  if (HeadlessWindow* w = state_->Find(window)) w->alwaysOnTop = onTop;
}

WindowShow HeadlessWindowSystem::State(WindowId window) {
  const HeadlessWindow* w = state_->Find(window);
  return w != nullptr ? w->state : WindowShow::Normal;
}

void HeadlessWindowSystem::SetState(WindowId window, WindowShow state) {
  HeadlessWindow* w = state_->Find(window);
  if (w == nullptr || w->state == state) return;
  const WindowShow before = w->state;
  w->state = state;
  if (!w->visible) return;
  if (state == WindowShow::Minimized) {
    state_->Push({EventKind::Minimized, window});
    if (state_->focused == window) Focus(0);
  } else if (before == WindowShow::Minimized) {
    state_->Push({EventKind::Restored, window});
  }
}

bool HeadlessWindowSystem::Fullscreen(WindowId window) {
  const HeadlessWindow* w = state_->Find(window);
  return w != nullptr && w->fullscreen;
}

Point HeadlessWindowSystem::Position(WindowId window) {
  const HeadlessWindow* w = state_->Find(window);
  return w != nullptr ? w->position : Point{};
}

void HeadlessWindowSystem::SetPosition(WindowId window, Point position) {
  if (HeadlessWindow* w = state_->Find(window)) {
    w->position = position;
    ++w->geometryRequests;
  }
}

void HeadlessWindowSystem::Centre(WindowId window) {
  if (HeadlessWindow* w = state_->Find(window)) {
    w->position = {(state_->desktop.x - w->size.x) / 2, (state_->desktop.y - w->size.y) / 2};
  }
}

Point HeadlessWindowSystem::Size(WindowId window) {
  const HeadlessWindow* w = state_->Find(window);
  return w != nullptr ? w->size : Point{};
}

void HeadlessWindowSystem::SetSize(WindowId window, Point size) {
  HeadlessWindow* w = state_->Find(window);
  if (w == nullptr) return;
  w->size = size;
  ++w->geometryRequests;
  if (w->visible) state_->Push({EventKind::Paint, window});
}

void HeadlessWindowSystem::SetBounds(WindowId window, Point position, Point size) {
  HeadlessWindow* w = state_->Find(window);
  if (w == nullptr) return;
  w->position = position;
  w->size = size;
  ++w->geometryRequests;
  if (w->visible) state_->Push({EventKind::Paint, window});
}

FrameExtents HeadlessWindowSystem::Frame(WindowId) { return {}; }

void HeadlessWindowSystem::Show(WindowId window) {
  HeadlessWindow* w = state_->Find(window);
  if (w == nullptr || w->visible) return;
  w->visible = true;
  state_->Push({EventKind::Paint, window});
}

void HeadlessWindowSystem::Hide(WindowId window) {
  HeadlessWindow* w = state_->Find(window);
  if (w == nullptr || !w->visible) return;
  w->visible = false;
  if (state_->focused == window) Focus(0);
}

void HeadlessWindowSystem::Activate(WindowId window) {
  const HeadlessWindow* w = state_->Find(window);
  if (w == nullptr || !w->visible || w->state == WindowShow::Minimized) return;
  Focus(window);
}

void HeadlessWindowSystem::Focus(WindowId window) {
  if (state_->focused == window) return;
  if (state_->focused != 0) state_->Push({EventKind::FocusLost, state_->focused});
  state_->focused = window;
  if (window != 0) state_->Push({EventKind::FocusGained, window});
}

bool HeadlessWindowSystem::Fill(WindowId window, TColor rgb) {
  HeadlessWindow* w = state_->Find(window);
  if (w == nullptr || w->rendererOwned) return false;
  w->painted = rgb;
  ++w->fills;
  return true;
}

bool HeadlessWindowSystem::NextEvent(WindowEvent* event, bool wait) {
  if (!state_->open) return false;
  if (state_->events.empty() && wait) {
    ++state_->waits;
    if (state_->onWait) state_->onWait();
  }
  if (state_->events.empty()) return false;
  *event = state_->events.front();
  state_->events.pop_front();
  return true;
}

bool HeadlessWindowSystem::ShowMessageBox(const std::string& title, const std::string& text, WindowId parent) {
  state_->boxes.push_back({title, text, parent});
  return true;
}

WindowSystemFactory HeadlessWindowSystemFactory(std::shared_ptr<HeadlessWindowState> state) {
  return [state] { return std::make_unique<HeadlessWindowSystem>(state); };
}

}  // namespace vcl
