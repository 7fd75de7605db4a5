// The accounting of which buffers the compositor may still read, over orders of events a
// compositor may send: a step is a(uffer)>(object expected), c(ommit), d(etach) or r(elease)
// buffer.object; after each, which of buffers 0 and 1 are busy.
#include "platform/wayland/buffer_uses.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace wayland {
namespace {

struct Order {
  const char* name;
  const char* steps;
  std::vector<const char*> busy;  // after each step: buffer 0, buffer 1
};

class BufferUsesOrder : public testing::TestWithParam<Order> {};

TEST_P(BufferUsesOrder, BusyUntilEveryCommitIsReleased) {
  const Order& order = GetParam();
  BufferUses uses;
  uses.Add();
  uses.Add();
  std::istringstream steps(order.steps);
  std::string step;
  std::string trail;
  for (std::size_t i = 0; steps >> step; ++i) {
    trail += step + " ";
    SCOPED_TRACE(trail);
    const auto number = [&](std::size_t at) { return static_cast<std::size_t>(step[at] - '0'); };
    switch (step[0]) {
      case 'a': {
        const BufferUses::Handle handle = uses.Attach(number(1));
        if (step.size() > 3) {
          EXPECT_EQ(handle.object, number(3)) << "the object the buffer is attached through";
        }
        EXPECT_EQ(handle.buffer, number(1));
        break;
      }
      case 'c': uses.Commit(); break;
      case 'd': uses.Detach(); break;
      case 'r': uses.Released({number(1), number(3)}); break;
      default: FAIL() << "no such step";
    }
    if (i >= order.busy.size()) {
      FAIL() << "no busy state given for the step";
    }
    const std::string busy = std::string(uses.Busy(0) ? "1" : "0") + (uses.Busy(1) ? "1" : "0");
    EXPECT_EQ(busy, order.busy[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, BufferUsesOrder,
    testing::Values(
        Order{"CommittedTwiceReleasedInOrder", "a0>0 c a0>1 c r0.0 r0.1", {"00", "10", "10", "10", "10", "00"}},
        Order{"CommittedTwiceReleasedLatestFirst", "a0>0 c a0>1 c r0.1 r0.0", {"00", "10", "10", "10", "10", "00"}},
        Order{"ReleasedBeforeTheSecondCommit", "a0>0 c r0.0 a0>0 c r0.0", {"00", "10", "00", "00", "10", "00"}},
        Order{"AnObjectReleasedIsTakenAgain", "a0>0 c a0>1 c r0.0 a0>0 c r0.1 r0.0",
              {"00", "10", "10", "10", "10", "10", "10", "10", "00"}},
        Order{"AttachReplacedBeforeCommitIsNoUse", "a0>0 a1>0 c r1.0", {"00", "00", "01", "00"}},
        Order{"CommitWithoutAttachIsNoNewUse", "a0>0 c c r0.0 c", {"00", "10", "10", "00", "00"}},
        Order{"DetachedStaysBusyUntilReleased", "a0>0 c d c r0.0", {"00", "10", "10", "10", "00"}},
        Order{"AttachThenDetachBeforeCommitIsNoUse", "a0>0 d c", {"00", "00", "00"}},
        Order{"TwoBuffersInTurn", "a0>0 c a1>0 c r0.0 a0>0 c r1.0 r0.0",
              {"00", "10", "10", "11", "01", "01", "11", "10", "00"}},
        Order{"AStrayReleaseFreesNothingElse", "a0>0 c a0>1 c r1.0 r0.5", {"00", "10", "10", "10", "10", "10"}}),
    [](const testing::TestParamInfo<Order>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace wayland
