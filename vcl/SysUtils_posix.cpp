#include "convert/cp932.h"
#include "vcl/SysUtils.h"

namespace vcl {

// A path is its bytes here, most often UTF-8.
std::filesystem::path ToPath(const String& text) {
  return std::filesystem::path(korvel::cp932::FileNameFromUtf16(text.Utf16()));
}

String FromPath(const std::filesystem::path& path) { return korvel::cp932::Utf16FromFileName(path.native()); }

}  // namespace vcl
