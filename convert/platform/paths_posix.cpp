#include <filesystem>
#include <system_error>

#include "convert/platform/paths.h"

namespace korvel::platform {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///home/me/a%20b.tbl" (or with the host "localhost") -> "/home/me/a b.tbl";
// an address of another host, or none at all, is left as it is.
std::string PathOfFileAddress(std::string_view text) {
  for (const std::string_view start : {"file://localhost/", "file:///"}) {
    if (!text.starts_with(start)) continue;
    const std::string_view encoded = text.substr(start.size() - 1);
    std::string path;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      const int high = encoded[i] == '%' && i + 2 < encoded.size() ? HexDigit(encoded[i + 1]) : -1;
      const int low = high >= 0 ? HexDigit(encoded[i + 2]) : -1;
      if (low >= 0) {
        path += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        path += encoded[i];
      }
    }
    return path;
  }
  return std::string(text);
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error);
}

}  // namespace

std::string_view PathSeparators() { return "/"; }

std::string PathFromPastedText(std::string_view text) {
  std::string path = PathOfFileAddress(text);
  const bool quoted = path.size() >= 2 && (path.front() == '"' || path.front() == '\'') && path.back() == path.front();
  if (!quoted) return path;
  std::string bare = path.substr(1, path.size() - 2);
  return !Exists(path) && Exists(bare) ? bare : path;
}

}  // namespace korvel::platform
