// The shared-memory surface against a compositor of the test's own, for each way a compositor may
// answer a buffer committed again before its release: after every step and a round trip, a buffer
// is busy exactly while the compositor still holds a commit of it.
#include "platform/wayland/shm_surface.h"

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/platform/wayland/test_compositor.h"

namespace wayland {
namespace {

using namespace std::chrono_literals;
using qmtest::Releases;
using qmtest::TestCompositor;

struct Case {
  Releases releases;
  const char* order;  // a(ttach) buffer, c(ommit), d(etach)
};

std::string Name(const testing::TestParamInfo<Case>& param) {
  static constexpr const char* kReleases[] = {"PerCommit", "PerBuffer", "AtCommit"};
  std::string order = param.param.order;
  std::erase(order, ' ');
  return std::string(kReleases[static_cast<int>(param.param.releases)]) + "_" + order;
}

class ShmSurfaceReleases : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    client_ = compositor_.Client();
    ASSERT_NE(client_, nullptr) << "no connection to the test's compositor";
    registry_ = wl_display_get_registry(client_);
    static constexpr wl_registry_listener kRegistry{
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
          if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            *static_cast<wl_compositor**>(data) =
                static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
          }
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry_, &kRegistry, &wlCompositor_);
    ASSERT_GE(wl_display_roundtrip(client_), 0);
    ASSERT_NE(wlCompositor_, nullptr);
    surface_ = wl_compositor_create_surface(wlCompositor_);
    shm_ = ShmSurface::Open(client_, surface_);
    ASSERT_NE(shm_, nullptr);
  }

  void TearDown() override {
    shm_.reset();
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    if (wlCompositor_ != nullptr) wl_compositor_destroy(wlCompositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
  }

  // Which buffers (by their first pixel, index + 1) the compositor holds, as "01" for buffer 1 only.
  std::string Held() const {
    const std::vector<std::uint32_t> held = compositor_.Held();
    std::string which;
    for (std::uint32_t b = 0; b < shm_->Buffers(); ++b) {
      which += std::find(held.begin(), held.end(), b + 1) != held.end() ? '1' : '0';
    }
    return which;
  }
  std::string Busy() const {
    std::string which;
    for (std::size_t b = 0; b < shm_->Buffers(); ++b) which += shm_->Busy(b) ? '1' : '0';
    return which;
  }

  TestCompositor compositor_{GetParam().releases};
  wl_display* client_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* wlCompositor_ = nullptr;
  wl_surface* surface_ = nullptr;
  std::unique_ptr<ShmSurface> shm_;
};

TEST_P(ShmSurfaceReleases, BusyExactlyWhileTheCompositorHoldsACommit) {
  for (std::uint32_t b = 0; b < 2; ++b) {
    if (shm_->AddBuffer(16, 8) != static_cast<int>(b)) {
      FAIL() << "buffer " << b << " not made";
    }
    std::uint32_t mark = b + 1;
    std::memcpy(shm_->Pixels(b), &mark, sizeof mark);
  }
  std::istringstream steps(GetParam().order);
  std::string step;
  std::string trail;
  while (steps >> step) {
    trail += step + " ";
    SCOPED_TRACE(trail);
    if (step[0] == 'a') {
      if (!shm_->Attach(static_cast<std::size_t>(step[1] - '0'))) {
        FAIL() << "not attached";
      }
    } else if (step[0] == 'c') {
      shm_->Commit();
    } else if (step[0] == 'd') {
      shm_->Detach();
    }
    if (!shm_->Sync(std::chrono::steady_clock::now() + 5s)) {
      FAIL() << "no answer to the round trip";
    }
    EXPECT_EQ(Busy(), Held()) << "busy (left) against held by the compositor (right), per buffer";
  }
  shm_->Detach();
  shm_->Commit();
  if (!shm_->WaitForRelease(std::chrono::steady_clock::now() + 5s)) {
    FAIL() << "buffers still busy once nothing is shown: " << Busy();
  }
  EXPECT_EQ(Held(), "00");
}

constexpr const char* kOrders[] = {
    "a0 c a0 c a1 c",          // committed again while shown, then replaced
    "a0 c a0 c a0 c d c",      // three times, then taken away
    "a0 c a1 c a0 c a0 c a1 c",  // in turn and again
    "a0 a1 c a0 c",            // an attach replaced before its commit
    "a0 c c a1 c",             // a commit without an attach
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Releases releases : {Releases::kPerCommit, Releases::kPerBuffer, Releases::kAtCommit}) {
    for (const char* order : kOrders) cases.push_back({releases, order});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Compositors, ShmSurfaceReleases, testing::ValuesIn(Cases()), Name);

}  // namespace
}  // namespace wayland
