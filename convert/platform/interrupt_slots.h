#pragma once

// The files that an interruption removes, shared by InterruptCleanup and each
// system's handler: C strings in fixed slots, which a signal handler may read.

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>

namespace korvel::platform {

using CleanupSlots = std::array<std::atomic<const std::filesystem::path::value_type*>, 16>;

inline CleanupSlots gFilesToRemove{};

}  // namespace korvel::platform
