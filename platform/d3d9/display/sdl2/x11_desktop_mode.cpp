#include "platform/d3d9/display/sdl2/x11_desktop_mode.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <vector>

namespace d3d9 {
namespace {

constexpr const char* kRecordName = "_D3D9_DESKTOP_MODE";

// The record: the desktop's RandR mode, then the windows holding the screen full-screen.
struct Record {
  RRMode mode = None;
  std::vector<::Window> holders;  // alive, this window left out
  bool heldBySelf = false;
};

int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

// Runs `step` with X errors ignored (a holder window may be gone), and the server grabbed, so
// that two programs do not read and write the record at once.
template <typename Step>
void Exclusively(::Display* display, Step step) {
  XSync(display, False);
  auto* previous = XSetErrorHandler(&IgnoreErrors);
  XGrabServer(display);
  step();
  XUngrabServer(display);
  XSync(display, False);
  XSetErrorHandler(previous);
}

// The first CRTC that shows a mode, with the screen's resources it belongs to.
struct Crtc {
  XRRScreenResources* resources = nullptr;
  RRCrtc id = None;
  XRRCrtcInfo* info = nullptr;

  Crtc(::Display* display, ::Window root) {
    resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) return;
    for (int i = 0; i < resources->ncrtc && info == nullptr; ++i) {
      XRRCrtcInfo* candidate = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
      if (candidate != nullptr && candidate->mode != None && candidate->noutput > 0) {
        info = candidate;
        id = resources->crtcs[i];
      } else if (candidate != nullptr) {
        XRRFreeCrtcInfo(candidate);
      }
    }
  }
  ~Crtc() {
    if (info != nullptr) XRRFreeCrtcInfo(info);
    if (resources != nullptr) XRRFreeScreenResources(resources);
  }
  Crtc(const Crtc&) = delete;
  Crtc& operator=(const Crtc&) = delete;

  const XRRModeInfo* Mode(RRMode mode) const {
    for (int i = 0; i < resources->nmode; ++i) {
      if (resources->modes[i].id == mode) return &resources->modes[i];
    }
    return nullptr;
  }
};

}  // namespace

struct X11DesktopMode::Connection {
  ::Display* display = nullptr;
  ::Window root = None;
  ::Window self = None;
  Atom record = None;

  bool Alive(::Window window) const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0;
  }

  Record Read() const {
    Record read;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, record, 0, 4096, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success) {
      return read;
    }
    if (data != nullptr && type == XA_CARDINAL && format == 32 && count >= 1) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      read.mode = items[0];
      for (unsigned long i = 1; i < count; ++i) {
        if (items[i] == self) {
          read.heldBySelf = true;
        } else if (Alive(items[i])) {
          read.holders.push_back(items[i]);
        }
      }
    }
    if (data != nullptr) XFree(data);
    return read;
  }

  // A switch may have shrunk the screen to its mode: the screen grows first where the desktop's
  // mode is larger. It is never shrunk, as it may span other outputs.
  void SetMode(const Crtc& crtc, const XRRModeInfo& mode) const {
    ::Window rootReturn = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display, root, &rootReturn, &x, &y, &width, &height, &border, &depth)) return;
    const int screen = DefaultScreen(display);
    const auto millimetres = [](unsigned pixels, int mm, int of) {
      return of > 0 ? std::max(1, static_cast<int>(static_cast<long>(pixels) * mm / of)) : 1;
    };
    if (mode.width > width || mode.height > height) {
      XRRSetScreenSize(display, root, static_cast<int>(std::max(mode.width, width)),
                       static_cast<int>(std::max(mode.height, height)),
                       millimetres(std::max(mode.width, width), DisplayWidthMM(display, screen),
                                   DisplayWidth(display, screen)),
                       millimetres(std::max(mode.height, height), DisplayHeightMM(display, screen),
                                   DisplayHeight(display, screen)));
    }
    XRRSetCrtcConfig(display, crtc.resources, crtc.id, CurrentTime, crtc.info->x, crtc.info->y,
                     mode.id, crtc.info->rotation, crtc.info->outputs, crtc.info->noutput);
  }

  void Write(const Record& written) const {
    std::vector<unsigned long> items{written.mode};
    items.insert(items.end(), written.holders.begin(), written.holders.end());
    XChangeProperty(display, root, record, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
  }
};

std::unique_ptr<X11DesktopMode> X11DesktopMode::Join(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  auto connection = std::make_unique<Connection>();
  connection->display = info.info.x11.display;
  connection->self = info.info.x11.window;
  connection->root = DefaultRootWindow(connection->display);
  int eventBase = 0;
  int errorBase = 0;
  if (!XRRQueryExtension(connection->display, &eventBase, &errorBase)) return nullptr;
  connection->record = XInternAtom(connection->display, kRecordName, False);

  const Connection& c = *connection;
  Exclusively(c.display, [&] {
    Record record = c.Read();
    if (record.holders.empty() && !record.heldBySelf) {
      // Nobody holds the screen: what it shows now is the desktop. A holder joining again keeps
      // what it found the first time, as the screen may show its own mode now.
      const Crtc crtc(c.display, c.root);
      record.mode = crtc.info != nullptr ? crtc.info->mode : None;
    }
    record.holders.push_back(c.self);
    c.Write(record);
  });
  return std::unique_ptr<X11DesktopMode>(new X11DesktopMode(std::move(connection)));
}

X11DesktopMode::X11DesktopMode(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

X11DesktopMode::~X11DesktopMode() {
  const Connection& c = *connection_;
  Exclusively(c.display, [&] {
    const Record record = c.Read();
    if (!record.holders.empty()) {
      c.Write(record);
      return;
    }
    XDeleteProperty(c.display, c.root, c.record);
    const Crtc crtc(c.display, c.root);
    const XRRModeInfo* desktop = crtc.info != nullptr ? crtc.Mode(record.mode) : nullptr;
    if (desktop == nullptr || crtc.info->mode == record.mode) return;
    c.SetMode(crtc, *desktop);
  });
}

}  // namespace d3d9
