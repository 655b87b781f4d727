#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "convert/messages/messages.h"

namespace korvel {

// What a failure was about: the values its sentence names, each filling the
// placeholder of its name.
struct ErrorDetails {
  std::filesystem::path path{};         // {path}: the file concerned
  std::filesystem::path folder{};       // {folder}: where it was to be made (empty: the current folder)
  std::error_code reason{};             // {reason}: the system's
  std::string text{};                   // {text}: a name or value as the user gave it (UTF-8)
  std::string fault{};                  // {fault}: the part of `text` at fault
  std::uint64_t count = 0;              // {count}
  std::uint64_t limit = 0;              // {limit}
  std::vector<messages::Arg> values{};  // further placeholders, as text
};

// The one error type of the converter: which step failed (its entry in the
// catalogue) and the details. Front ends say it in the user's language with
// Describe(); what() is the English sentence, for logs.
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(messages::Msg step, ErrorDetails details = {});

  messages::Msg Step() const { return step_; }
  const ErrorDetails& Details() const { return details_; }
  std::string Describe(messages::Language language) const;

 private:
  messages::Msg step_;
  ErrorDetails details_;
};

// Throws the failure of `step` on the file `path` for the system's reason `error`.
[[noreturn]] void ThrowSystemError(messages::Msg step, const std::filesystem::path& path, const std::error_code& error);

// UTF-8 text as it may be shown on a terminal: bytes that are not printable
// UTF-8 (control characters, broken sequences) become "\xNN".
std::string Printable(std::string_view text);

// A path as UTF-8, made printable.
std::string ShownPath(const std::filesystem::path& path);

// Quotes a path or name for an error message, made printable.
std::string Quoted(std::string_view text);
std::string QuotedPath(const std::filesystem::path& path);

}  // namespace korvel
