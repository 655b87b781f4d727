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

// A window text as a path of the system, and back. Where paths are bytes
// (POSIX), bytes that are not UTF-8 (a name unpacked from a Windows archive)
// ride in the text one unit each, as cp932::Utf16FromFileName says, so that
// the text names that very file.
std::filesystem::path ToPath(const String& text);
String FromPath(const std::filesystem::path& path);

// A file name's text as it reads: a code page 932 name that rides as bytes in
// it (see ToPath) in its characters, when those give the same bytes back; any
// other name as it stands.
String ReadableName(const String& name);

}  // namespace vcl
