#include "vcl/SysUtils.h"

#include "vcl/Native.h"

namespace vcl {
namespace {

std::size_t NameStart(const std::u16string& path) {
  const std::size_t separator = path.find_last_of(native::PathDelimiters());
  return separator == std::u16string::npos ? 0 : separator + 1;
}

}  // namespace

String ExtractFileName(const String& path) { return path.Utf16().substr(NameStart(path.Utf16())); }

String ChangeFileExt(const String& path, const String& extension) {
  const std::u16string& text = path.Utf16();
  const std::size_t dot = text.rfind(u'.');
  const std::u16string stem = dot == std::u16string::npos || dot < NameStart(text) ? text : text.substr(0, dot);
  return String(stem) + extension;
}

// UTF-16 becomes the system's own form of a path: UTF-8 bytes here, wide
// characters on Windows.
std::filesystem::path ToPath(const String& text) { return std::filesystem::path(text.Utf16()); }

String FromPath(const std::filesystem::path& path) { return path.u16string(); }

}  // namespace vcl
