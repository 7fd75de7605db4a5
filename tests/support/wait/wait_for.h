// Waiting on a condition with a deadline instead of a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qmtest {

// Polls cond until it holds or the deadline passes; each round runs step first, when there is
// one. The short pause keeps the X server and the program under test free to run and is no
// part of any expectation.
inline bool WaitFor(const std::function<bool()>& cond, const std::function<void()>& step,
                    std::chrono::milliseconds deadline = std::chrono::milliseconds(10000)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (step) step();
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
  return WaitFor(cond, nullptr, deadline);
}

}  // namespace qmtest
