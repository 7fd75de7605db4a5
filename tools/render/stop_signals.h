// Ending the render tool on SIGINT, SIGTERM, SIGHUP and SIGQUIT without leaving a temporary file.
#pragma once

#include <signal.h>

// Installs the handlers. Call it before anything starts the window layer: SDL installs its own
// SIGINT and SIGTERM handlers, which only ask the program to quit, but only where the handler is
// still the default one. A handler removes every registered temporary, then lets the signal end
// the process as it would have without the handler, so the parent sees the signal.
void InstallStopSignalHandlers();

// A temporary file named `name` inside the folder open as `folderFd`, to be removed should a
// stop signal arrive before ForgetTemporary. Returns the slot to forget it by, or -1 when every
// slot is taken or the name is too long for one (the caller writes no such temporary).
int RegisterTemporary(int folderFd, const char* name);
void ForgetTemporary(int slot);

// The most temporaries that can be registered at once, and the longest name one may have.
inline constexpr int kMaxTemporaries = 256;
inline constexpr int kMaxTemporaryName = 31;

// While one lives, the stop signals wait; one that came meanwhile ends the process once the last
// of them is gone. For steps that must not be cut in two, such as renaming a picture's files.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};
