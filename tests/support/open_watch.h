#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace korvel::test {

// Holds each open of one file until `onOpen` has run, through fanotify
// permission events: `opened` counts from 0, `file` is a read-write
// descriptor of the file that raises no event of its own, `pid` the opener.
// With Watched::OpensAndReads, each read of it is held too, and counted with
// the opens.
// fanotify needs CAP_SYS_ADMIN (CI runs as root); without it available() is
// false and nothing is watched.
class OpenWatch {
 public:
  using OnOpen = std::function<void(std::size_t opened, int file, pid_t pid)>;
  enum class Watched { Opens, OpensAndReads };

  OpenWatch(const std::string& path, OnOpen onOpen, Watched watched = Watched::Opens);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool available() const { return events_ >= 0; }

 private:
  void Serve();

  OnOpen onOpen_;
  int events_ = -1;
  int stop_[2] = {-1, -1};
  std::thread server_;
};

}  // namespace korvel::test
