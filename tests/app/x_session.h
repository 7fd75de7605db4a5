// The client of the X server the viewer runs on, as the end-to-end tests and the viewer
// benchmark use it: every X error is ignored, since the viewer's windows come and go while
// the tree is walked.
#pragma once

#include <chrono>

#include "tests/support/x11/x_client.h"

namespace xsession {

using Clock = std::chrono::steady_clock;
using qmtest::WaitFor;

class XSession : public qmtest::XClient {
 public:
  XSession() : XClient(qmtest::XErrors::IgnoreAll) {}
};

}  // namespace xsession
