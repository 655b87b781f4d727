#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one place where text that arrives as Unicode (window fields, command-line
// arguments) becomes code page 932 bytes, and where such bytes are shown again.
// The conversion itself never decodes them.
namespace korvel::cp932 {

// nullopt when `utf8` holds a character that code page 932 cannot hold, or is
// not UTF-8 at all; never a "?" in its place.
std::optional<std::string> TryFromUtf8(std::string_view utf8);

// As TryFromUtf8, but throws ConvertError naming `what` ("the database name")
// and the first character that does not fit.
std::string FromUtf8(std::string_view utf8, const std::string& what);

// For display: bytes that are not code page 932 are shown as \xNN.
std::string ToUtf8(std::string_view bytes);

// A byte as it is shown where it cannot be: "\xNN".
std::string EscapedByte(unsigned char byte);

}  // namespace korvel::cp932
