#include "vcl/SysUtils.h"

namespace vcl {

// A path is UTF-16 here, as a window text is.
std::filesystem::path ToPath(const String& text) { return std::filesystem::path(text.Utf16()); }

String FromPath(const std::filesystem::path& path) { return path.u16string(); }

}  // namespace vcl
