#include "tests/support/x11/x_randr.h"

#include <X11/extensions/Xrandr.h>

#include <string>

namespace qmtest {

OutputSize FirstOutputMode(Display* display) {
  OutputSize size;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return size;
  if (resources->ncrtc > 0) {
    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0])) {
      size = {static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
      XRRFreeCrtcInfo(crtc);
    }
  }
  XRRFreeScreenResources(resources);
  return size;
}

namespace {

// A mode of this size and rate as a monitor offers it, made on the server; 0 where it cannot.
RRMode MakeMode(Display* display, int width, int height, int rate, const std::string& name) {
  XRRModeInfo mode{};
  mode.width = static_cast<unsigned>(width);
  mode.height = static_cast<unsigned>(height);
  // No blanking: the rate is the dot clock over the pixels of one picture.
  mode.hTotal = mode.width;
  mode.vTotal = mode.height;
  mode.dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * static_cast<unsigned long>(rate);
  std::string text = name;
  mode.name = text.data();
  mode.nameLength = static_cast<unsigned>(text.size());
  return XRRCreateMode(display, DefaultRootWindow(display), &mode);
}

}  // namespace

bool ShowFirstOutputAtRate(Display* display, int rate) {
  XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
  if (resources == nullptr) return false;
  bool shown = false;
  if (resources->noutput > 0 && resources->ncrtc > 0) {
    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0])) {
      const int width = static_cast<int>(crtc->width), height = static_cast<int>(crtc->height);
      const RRMode id =
          MakeMode(display, width, height, rate, std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(rate));
      if (id != 0) {
        XRRAddOutputMode(display, resources->outputs[0], id);
        shown = XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, id,
                                 crtc->rotation, crtc->outputs, crtc->noutput) == Success;
      }
      XRRFreeCrtcInfo(crtc);
    }
  }
  XRRFreeScreenResources(resources);
  XSync(display, False);
  return shown;
}

bool AddFirstOutputMode(Display* display, int width, int height, int rate) {
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  if (resources == nullptr) return false;
  if (resources->noutput == 0) {
    XRRFreeScreenResources(resources);
    return false;
  }
  for (int i = 0; i < resources->nmode; ++i) {
    if (resources->modes[i].width == static_cast<unsigned>(width) &&
        resources->modes[i].height == static_cast<unsigned>(height)) {
      XRRFreeScreenResources(resources);
      return true;  // offered already, by an earlier program on this server
    }
  }
  const RRMode id = MakeMode(display, width, height, rate, std::to_string(width) + "x" + std::to_string(height));
  XRRAddOutputMode(display, resources->outputs[0], id);
  XRRFreeScreenResources(resources);
  XSync(display, False);
  return id != 0;
}

}  // namespace qmtest
