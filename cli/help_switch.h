#pragma once

#include <string_view>

namespace korvel::cli {

// Whether `arg` asks for help in the system's own way, as --help does: "/?"
// on Windows, nothing elsewhere (help_switch_posix.cpp, help_switch_win32.cpp).
bool IsSystemHelpSwitch(std::string_view arg);

}  // namespace korvel::cli
