#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

// The one error type of the converter. Its message is meant for the user as it
// stands: which file, what went wrong and, where the system gave one, its reason.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `what` names the failed step and the file, e.g. `cannot read the source list "a.tbl"`;
// the system's reason for `errnoValue` is appended.
[[noreturn]] void ThrowSystemError(const std::string& what, int errnoValue);

// Quotes a path or name for an error message.
std::string Quoted(const std::string& text);

}  // namespace korvel
