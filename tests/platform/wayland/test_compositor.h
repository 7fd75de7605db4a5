// A compositor of the test's own, on a socket pair and a thread of its own: libwayland-server's
// wl_shm and a wl_compositor whose surfaces hold committed buffers in one of the ways a compositor
// may, so that what it still reads is known exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct wl_display;

namespace qmtest {

enum class Releases {
  kPerCommit,  // each commit held until the next one replaces it, even of the same wl_buffer
  kPerBuffer,  // a wl_buffer committed again while held stays held once, released once
  kAtCommit,   // the pixels copied at commit and every buffer released at once
};

class TestCompositor {
 public:
  explicit TestCompositor(Releases releases);
  ~TestCompositor();
  TestCompositor(const TestCompositor&) = delete;
  TestCompositor& operator=(const TestCompositor&) = delete;

  // The client's connection; null where it could not be made.
  wl_display* Client() const;
  // The first pixel of every committed buffer the compositor still holds (may still read).
  std::vector<std::uint32_t> Held() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qmtest
