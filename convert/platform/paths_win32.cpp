#include "convert/platform/paths.h"

namespace korvel::platform {

std::string_view PathSeparators() { return "\\/:"; }

std::string PathFromPastedText(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

}  // namespace korvel::platform
