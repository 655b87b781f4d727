#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/messages/messages.h"

// What tbl2pdb and pdb2tbl share on their command lines: the option style, the
// exit statuses, and how a failure is said.
namespace korvel::cli {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsageError = 2;

// A command line that cannot be run: the catalogue's entry, and the option or
// word at fault or how many there were.
struct UsageError {
  messages::Msg id;
  std::string text{};
  std::size_t count = 0;
};

// Matches "-x VALUE", "--long VALUE" and "--long=VALUE" at args[i], moving i
// past the value; throws UsageError when the value is missing.
bool TakeValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view shortName,
               std::string_view longName, std::string& value);

// The sentence for a usage error; what the user typed is shown escaped.
std::string UsageMessage(messages::Language language, const UsageError& error);

// Says `message` on standard error as "PROGRAM: error: ...", and after a usage
// error how to get help; returns `exitCode`.
int ReportError(messages::Language language, std::string_view program, const std::string& message, int exitCode);

}  // namespace korvel::cli
