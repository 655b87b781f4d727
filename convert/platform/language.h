#pragma once

// The user's language and the system's own words for its failures. One source
// file per system implements them (language_posix.cpp, ...).

#include <string>
#include <system_error>

namespace korvel::platform {

// True when the user's settings ask for Japanese: on POSIX the locale
// (LC_ALL, LC_MESSAGES, LANG, then LANGUAGE as gettext reads them), on
// Windows the user's display language.
bool UserPrefersJapanese();

// True when text for the terminal is to be UTF-8: on POSIX when the locale the
// program set with setlocale has that character set (one that is not
// installed leaves the C locale, and then its name tells); always on Windows,
// whose console takes UTF-16.
bool LocaleTakesUtf8();

enum class ReasonLanguage { English, Japanese };

// The system's own reason for `error`: in English, or in Japanese where the
// system has it (on POSIX: under the locale the program set with setlocale).
std::string SystemReason(const std::error_code& error, ReasonLanguage language);

}  // namespace korvel::platform
