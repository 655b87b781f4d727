// The interruption handling on Linux and other POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <mutex>

#include "convert/platform/interrupt_slots.h"
#include "convert/platform/interrupts.h"

namespace korvel::platform {

// The handlers are installed with the first InterruptCleanup and stay: with
// nothing registered they end the process as the signal would have. The handler may only touch what is safe in a signal
// handler: the slots hold the registered paths' C strings.
namespace {

constexpr std::array<int, 4> kInterruptions = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::array<struct sigaction, kInterruptions.size()> gPrevious{};

extern "C" void RemoveAndEnd(int signal) {
  for (auto& slot : gFilesToRemove) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  for (std::size_t i = 0; i < kInterruptions.size(); ++i) {
    if (kInterruptions[i] == signal) ::sigaction(signal, &gPrevious[i], nullptr);
  }
  // Handled with SA_NODEFER, so the raised signal acts at once.
  ::raise(signal);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  action.sa_flags = SA_NODEFER | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kInterruptions.size(); ++i) {
    ::sigaction(kInterruptions[i], nullptr, &gPrevious[i]);
    // A signal the process was told to ignore (nohup, a background job) stays ignored.
    if (gPrevious[i].sa_handler != SIG_IGN) ::sigaction(kInterruptions[i], &action, nullptr);
  }
  struct sigaction fileSize {};
  ::sigaction(SIGXFSZ, nullptr, &fileSize);
  if (fileSize.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
}

InterruptCleanup::~InterruptCleanup() { Forget(); }

}  // namespace korvel::platform
