// The part of InterruptCleanup that is the same on every system; each
// platform file installs the handler that reads the slots.
#include "convert/platform/interrupt_slots.h"

#include "convert/platform/interrupts.h"

namespace korvel::platform {

void InterruptCleanup::RemoveOnInterrupt(const std::filesystem::path& path) {
  Forget();
  path_ = path;
  for (std::size_t i = 0; i < gFilesToRemove.size(); ++i) {
    const std::filesystem::path::value_type* expected = nullptr;
    if (gFilesToRemove[i].compare_exchange_strong(expected, path_.c_str())) {
      slot_ = static_cast<int>(i);
      return;
    }
  }
}

void InterruptCleanup::Forget() noexcept {
  if (slot_ >= 0) gFilesToRemove[static_cast<std::size_t>(slot_)].store(nullptr);
  slot_ = -1;
}

}  // namespace korvel::platform
