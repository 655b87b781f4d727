#include "convert/file_names.h"

#include "convert/platform/paths.h"

namespace korvel {

std::string_view FileNamePart(std::string_view path) {
  const std::size_t separator = path.find_last_of(platform::PathSeparators());
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view WithoutExtension(std::string_view path) {
  const std::size_t nameStart = path.size() - FileNamePart(path).size();
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < nameStart) return path;
  return path.substr(0, dot);
}

std::string DefaultDbName(std::string_view sourcePath) {
  return std::string(WithoutExtension(FileNamePart(sourcePath)));
}

std::string DefaultOutputName(std::string_view sourcePath) { return DefaultDbName(sourcePath) + ".pdb"; }

}  // namespace korvel
