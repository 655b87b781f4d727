#include "vcl/SysUtils.h"

#include "convert/file_names.h"

namespace vcl {
String ExtractFileName(const String& path) { return std::u16string(korvel::FileNamePart(path.Utf16())); }

String ChangeFileExt(const String& path, const String& extension) {
  return String(std::u16string(korvel::WithoutExtension(path.Utf16()))) + extension;
}

// UTF-16 becomes the system's own form of a path: UTF-8 bytes here, wide
// characters on Windows.
std::filesystem::path ToPath(const String& text) { return std::filesystem::path(text.Utf16()); }

String FromPath(const std::filesystem::path& path) { return path.u16string(); }

}  // namespace vcl
