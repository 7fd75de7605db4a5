#include "tools/render/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Filled and read without locks, since the handler may run between any two instructions: a slot
// is claimed by one thread, written, and then published.
enum SlotState : int { kFree, kClaimed, kPublished };

struct TemporarySlot {
  std::atomic<int> state{kFree};
  int folderFd = -1;
  char name[kMaxTemporaryName + 1] = {};
};

TemporarySlot slots[kMaxTemporaries];

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnStopSignal(int signalNumber) {
  const int savedErrno = errno;
  for (TemporarySlot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kPublished) ::unlinkat(slot.folderFd, slot.name, 0);
  }
  errno = savedErrno;
  // SA_RESETHAND put the default action back; the signal stays blocked until the handler
  // returns, and then ends the process.
  ::raise(signalNumber);
}

}  // namespace

void InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  // While one handler runs, the other stop signals wait, so the temporaries are removed once.
  for (int signalNumber : kStopSignals) sigaddset(&action.sa_mask, signalNumber);
  for (int signalNumber : kStopSignals) ::sigaction(signalNumber, &action, nullptr);
}

int RegisterTemporary(int folderFd, const char* name) {
  if (std::strlen(name) > static_cast<std::size_t>(kMaxTemporaryName)) return -1;
  for (int i = 0; i < kMaxTemporaries; ++i) {
    TemporarySlot& slot = slots[i];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire)) continue;
    slot.folderFd = folderFd;
    std::strcpy(slot.name, name);
    slot.state.store(kPublished, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0 && slot < kMaxTemporaries) slots[slot].state.store(kFree, std::memory_order_release);
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int signalNumber : kStopSignals) sigaddset(&stops, signalNumber);
  ::pthread_sigmask(SIG_BLOCK, &stops, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
