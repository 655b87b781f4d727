#pragma once

// What an interruption of the process removes first. One source file per
// system installs the handler (interrupts_posix.cpp, ...).

#include <filesystem>

namespace korvel::platform {

// From the first of these on, an interruption (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT; on a console its break and close events) first removes every file
// registered with one that lives, then ends the process as the interruption
// would have (one the process ignores stays ignored); and a write past the
// file-size limit fails as a write instead of ending the process. Safe to nest
// and to hold several at once.
class InterruptCleanup {
 public:
  InterruptCleanup();
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

  // `path` is removed if the process is interrupted from now on, until Forget().
  void RemoveOnInterrupt(const std::filesystem::path& path);
  void Forget() noexcept;

 private:
  std::filesystem::path path_;
  int slot_ = -1;
};

}  // namespace korvel::platform
