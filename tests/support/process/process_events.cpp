#include "tests/support/process/process_events.h"

#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qmtest {
namespace {

bool SendListen(int socket, proc_cn_mcast_op op) {
  alignas(nlmsghdr) char message[NLMSG_SPACE(sizeof(cn_msg) + sizeof(proc_cn_mcast_op))] = {};
  auto* header = reinterpret_cast<nlmsghdr*>(message);
  header->nlmsg_len = NLMSG_LENGTH(sizeof(cn_msg) + sizeof(proc_cn_mcast_op));
  header->nlmsg_type = NLMSG_DONE;
  header->nlmsg_pid = static_cast<__u32>(getpid());
  auto* connector = reinterpret_cast<cn_msg*>(NLMSG_DATA(header));
  connector->id.idx = CN_IDX_PROC;
  connector->id.val = CN_VAL_PROC;
  connector->len = sizeof(proc_cn_mcast_op);
  std::memcpy(connector->data, &op, sizeof op);
  return send(socket, message, header->nlmsg_len, 0) == static_cast<ssize_t>(header->nlmsg_len);
}

}  // namespace

ProcessEvents::ProcessEvents() {
  const int s = socket(PF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_CONNECTOR);
  if (s < 0) {
    fault_ = std::string("no process events connector: ") + std::strerror(errno);
    return;
  }
  // The whole machine's processes are reported: room for a busy moment of them.
  const int room = 32 << 20;
  setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room);
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = CN_IDX_PROC;
  address.nl_pid = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !SendListen(s, PROC_CN_MCAST_LISTEN) ||
      pipe2(stop_, O_CLOEXEC) != 0) {
    fault_ = std::string("cannot listen to process events: ") + std::strerror(errno);
    close(s);
    return;
  }
  socket_ = s;
  reader_ = std::thread([this] { Read(); });
}

ProcessEvents::~ProcessEvents() {
  if (socket_ < 0) return;
  const char byte = 0;
  ssize_t written = write(stop_[1], &byte, 1);
  (void)written;
  reader_.join();
  SendListen(socket_, PROC_CN_MCAST_IGNORE);
  close(socket_);
  close(stop_[0]);
  close(stop_[1]);
}

void ProcessEvents::Read() {
  alignas(nlmsghdr) char buffer[1 << 16];
  for (;;) {
    pollfd waits[2] = {{socket_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Whatever came before the stop is read first.
    if ((waits[0].revents & POLLIN) == 0 && (waits[1].revents & POLLIN) != 0) return;
    const ssize_t got = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      fault_ = std::string("process events were lost: ") + std::strerror(errno);
      if (errno == ENOBUFS) continue;
      return;
    }
    int left = static_cast<int>(got);
    // The kernel's NLMSG_OK compares the header's unsigned length with the int it is given.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
      const auto* connector = reinterpret_cast<const cn_msg*>(NLMSG_DATA(header));
      // The event follows the connector's header unaligned: copied out before it is read.
      proc_event event{};
      std::memcpy(&event, connector->data, std::min<std::size_t>(sizeof event, connector->len));
      if (event.what != proc_event::PROC_EVENT_FORK) continue;
      const auto& fork = event.event_data.fork;
      if (fork.child_pid != fork.child_tgid) continue;  // a thread
      std::lock_guard<std::mutex> lock(mutex_);
      made_.emplace_back(fork.parent_tgid, fork.child_tgid);
    }
#pragma GCC diagnostic pop
  }
}

std::string ProcessEvents::Fault() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fault_;
}

bool ProcessEvents::CaughtUp(std::chrono::milliseconds patience) {
  if (socket_ < 0) return false;
  const pid_t marker = fork();
  if (marker < 0) return false;
  if (marker == 0) _exit(0);
  waitpid(marker, nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    for (pid_t child : MadeBy(getpid())) {
      if (child == marker) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::vector<pid_t> ProcessEvents::MadeBy(pid_t parent) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<pid_t> children;
  for (const auto& [from, child] : made_) {
    if (from == parent) children.push_back(child);
  }
  return children;
}

}  // namespace qmtest
