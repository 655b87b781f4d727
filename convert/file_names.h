#pragma once

#include <string>
#include <string_view>

// A file name's part and extension, by one rule for the conversion and the
// component layer alike. A leaf: it needs nothing of the conversion.
namespace korvel {

// "dir/friends.tbl" -> "friends.tbl": the name part follows the last of this
// system's separators (platform::PathSeparators).
std::string_view FileNamePart(std::string_view path);
std::u16string_view FileNamePart(std::u16string_view path);

// Removes the last extension of the name part: "friends.data.tbl" -> "friends.data",
// ".tbl" -> "", "dir.d/list" -> "dir.d/list".
std::string_view WithoutExtension(std::string_view path);
std::u16string_view WithoutExtension(std::u16string_view path);

// The names a source list suggests: the database name is its file name without the
// last extension, and the output that name plus ".pdb".
std::string DefaultDbName(std::string_view sourcePath);
std::string DefaultOutputName(std::string_view sourcePath);

}  // namespace korvel
