#pragma once

// The few operations of the operating system that the conversion needs. One
// source file per system implements them (platform_posix.cpp, ...); nothing
// else in the conversion depends on the system.

#include <string>
#include <system_error>

namespace korvel::platform {

// True when the user's settings ask for Japanese: on POSIX the locale
// (LC_ALL, LC_MESSAGES, LANG, then LANGUAGE as gettext reads them), on
// Windows the user's display language.
bool UserPrefersJapanese();

// The system's own reason for `error`, in the user's language where the system
// has it (on POSIX under the locale the program set with setlocale).
std::string SystemReason(const std::error_code& error);

}  // namespace korvel::platform
