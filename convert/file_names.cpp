/*
 * Cuts paths down to names for narrow and UTF-16 strings with one set of templates. The views
 * returned point into the caller's path, while the default names are strings of their own.
 */
#include "convert/file_names.h"

#include "convert/platform/paths.h"

namespace korvel {
namespace {

// Separators and the dot are ASCII, so UTF-8 and UTF-16 paths are cut alike.
template <typename Char>
std::size_t NameStart(std::basic_string_view<Char> path) {
  const std::string_view separators = platform::PathSeparators();
  for (std::size_t at = path.size(); at > 0; --at) {
    const auto unit = static_cast<char32_t>(path[at - 1]);
    // The range check comes before the narrowing cast: the UTF-16 unit 0x012F would otherwise
    // shrink to 0x2F and pass for a slash.
    if (unit < 0x80 && separators.find(static_cast<char>(unit)) != std::string_view::npos) return at;
  }
  return 0;
}

template <typename Char>
std::basic_string_view<Char> NamePartOf(std::basic_string_view<Char> path) {
  return path.substr(NameStart(path));
}

template <typename Char>
std::basic_string_view<Char> WithoutExtensionOf(std::basic_string_view<Char> path) {
  const std::size_t dot = path.rfind(static_cast<Char>('.'));
  // A dot before the name belongs to a folder: in "dir.d/list" it is at 3 and the name starts at
  // 6, so nothing is cut.
  if (dot == std::basic_string_view<Char>::npos || dot < NameStart(path)) return path;
  return path.substr(0, dot);
}

}  // namespace

std::string_view FileNamePart(std::string_view path) { return NamePartOf(path); }
std::u16string_view FileNamePart(std::u16string_view path) { return NamePartOf(path); }

std::string_view WithoutExtension(std::string_view path) { return WithoutExtensionOf(path); }
std::u16string_view WithoutExtension(std::u16string_view path) { return WithoutExtensionOf(path); }

std::string DefaultDbName(std::string_view sourcePath) {
  return std::string(WithoutExtension(FileNamePart(sourcePath)));
}

std::string DefaultOutputName(std::string_view sourcePath) { return DefaultDbName(sourcePath) + ".pdb"; }

}  // namespace korvel
