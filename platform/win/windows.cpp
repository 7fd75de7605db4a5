#include "windows.h"

#include <chrono>

DWORD GetTickCount() {
  using namespace std::chrono;
  const auto since = steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(duration_cast<milliseconds>(since).count());
}
