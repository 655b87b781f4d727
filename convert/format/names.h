#pragma once

#include <string>
#include <string_view>

// A person's name from its parts, as contacts of every format store them.
namespace korvel {

// `text` without the spaces and tabs around it.
std::string TrimmedName(std::string_view text);

// The name of a family name and a given name, each trimmed: 山田太郎 for a
// Japanese name, "Emma Smith" for one in Latin letters. `cp932`: the parts
// are code page 932 bytes, else UTF-8.
std::string NameInItsOwnOrder(std::string_view family, std::string_view given, bool cp932);

}  // namespace korvel
