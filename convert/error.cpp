#include "convert/error.h"

#include <cstring>

namespace korvel {

void ThrowSystemError(const std::string& what, int errnoValue) {
  throw ConvertError(what + ": " + std::strerror(errnoValue));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace korvel
