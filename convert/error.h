#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace korvel {

// The one error type of the converter. Its message is meant for the user as it
// stands: which file, what went wrong and, where the system gave one, its reason.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `what` names the failed step and the file, e.g. `cannot read the source list "a.tbl"`;
// the system's reason for `errnoValue` (or `error`) is appended.
[[noreturn]] void ThrowSystemError(const std::string& what, int errnoValue);
[[noreturn]] void ThrowSystemError(const std::string& what, const std::error_code& error);

// UTF-8 text as it may be shown on a terminal: bytes that are not printable
// UTF-8 (control characters, broken sequences) become "\xNN".
std::string Printable(std::string_view text);

// A path as UTF-8, made printable.
std::string ShownPath(const std::filesystem::path& path);

// Quotes a path or name for an error message, made printable.
std::string Quoted(std::string_view text);
std::string QuotedPath(const std::filesystem::path& path);

}  // namespace korvel
