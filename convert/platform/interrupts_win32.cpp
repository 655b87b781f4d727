#include <windows.h>

#include <mutex>

#include "convert/platform/interrupt_slots.h"
#include "convert/platform/interrupts.h"

namespace korvel::platform {

// The interruption handling: Windows tells a console program of Ctrl+C,
// Ctrl+Break and the closing of its console on a thread of its own, which
// removes the registered files and then lets the system end the process as
// it would have (exit status 0xC000013A for Ctrl+C).
namespace {

std::mutex gMutex;
int gLive = 0;

BOOL WINAPI RemoveAndEnd(DWORD) {
  for (auto& slot : gFilesToRemove) {
    if (const wchar_t* path = slot.load()) ::DeleteFileW(path);
  }
  return FALSE;  // the next handler, at last the system's, ends the process
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
  const std::lock_guard<std::mutex> lock(gMutex);
  if (gLive++ == 0) ::SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

InterruptCleanup::~InterruptCleanup() {
  Forget();
  const std::lock_guard<std::mutex> lock(gMutex);
  if (--gLive == 0) ::SetConsoleCtrlHandler(RemoveAndEnd, FALSE);
}

}  // namespace korvel::platform
