#pragma once
// File-name functions over window texts.

#include <filesystem>

#include "vcl/Classes.h"

namespace vcl {

// The name part of a path: what follows the last folder separator.
String ExtractFileName(const String& path);

// `path` with the last extension of its name part replaced by `extension`
// (which may be empty); a name without an extension gets it appended.
String ChangeFileExt(const String& path, const String& extension);

// A window text as a path of the system, and back.
std::filesystem::path ToPath(const String& text);
String FromPath(const std::filesystem::path& path);

}  // namespace vcl
