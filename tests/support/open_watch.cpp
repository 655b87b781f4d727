#include "tests/support/open_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace korvel::test {

OpenWatch::OpenWatch(const std::string& path, OnOpen onOpen, Watched watched) : onOpen_(std::move(onOpen)) {
  events_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDWR | O_LARGEFILE);
  if (events_ < 0) return;
  const std::uint64_t mask = watched == Watched::OpensAndReads ? FAN_OPEN_PERM | FAN_ACCESS_PERM : FAN_OPEN_PERM;
  if (::fanotify_mark(events_, FAN_MARK_ADD, mask, AT_FDCWD, path.c_str()) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot watch " + path);
  }
  server_ = std::thread([this] { Serve(); });
}

OpenWatch::~OpenWatch() {
  if (events_ < 0) return;
  ::close(stop_[1]);
  server_.join();
  ::close(stop_[0]);
  // Opens still waiting are let through.
  ::close(events_);
}

void OpenWatch::Serve() {
  for (std::size_t opened = 0;; ++opened) {
    pollfd waits[2] = {{events_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) <= 0 || waits[1].revents != 0) return;
    fanotify_event_metadata event{};
    if (::read(events_, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) return;
    onOpen_(opened, event.fd, event.pid);
    const fanotify_response allow{event.fd, FAN_ALLOW};
    const bool answered = ::write(events_, &allow, sizeof allow) == static_cast<ssize_t>(sizeof allow);
    ::close(event.fd);
    if (!answered) return;
  }
}

}  // namespace korvel::test
