#include "platform/x11/error_handlers.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace x11 {
namespace {

XErrorHandler previousHandler = nullptr;
pid_t mainProcess = 0;

XErrorHandler handlerBeforeVideo = nullptr;

int IgnoreVanishedWindowsOutsideVideo(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return handlerBeforeVideo != nullptr ? handlerBeforeVideo(display, error) : 0;
}

int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

int EndAtOnce(Display* display) {
  if (getpid() == mainProcess) {
    // DisplayString reads the client's own record; nothing goes to the server.
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    std::string line = std::string(program_invocation_short_name) + ": lost the connection to the X display " +
                       (name != nullptr ? name : "") + "\n";
    ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
  }
  _exit(1);
}

}  // namespace

void GuardAgainstVanishedWindows() {
  const XErrorHandler current = XSetErrorHandler(IgnoreVanishedWindows);
  if (current != IgnoreVanishedWindows) previousHandler = current;
}

void GuardBeforeVideo() {
  const XErrorHandler current = XSetErrorHandler(IgnoreVanishedWindowsOutsideVideo);
  if (current != IgnoreVanishedWindowsOutsideVideo) handlerBeforeVideo = current;
}

void EndAtOnceOnLostConnection() {
  mainProcess = getpid();
  XSetIOErrorHandler(EndAtOnce);
}

}  // namespace x11
