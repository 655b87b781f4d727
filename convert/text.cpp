#include "convert/text.h"

#include "convert/cp932.h"
#include "convert/error.h"

namespace korvel::cp932 {

std::string FromUtf8(std::string_view utf8, const std::string& what) {
  Encoding encoding = Encode(utf8);
  if (encoding.problem == Problem::None) return std::move(encoding.bytes);
  const std::string shown = Quoted(utf8);
  const std::string fault = Quoted(utf8.substr(encoding.faultOffset, encoding.faultLength));
  if (encoding.problem == Problem::NotUtf8) throw ConvertError(what + " " + shown + " is not valid UTF-8: " + fault);
  throw ConvertError(what + " " + shown + " has a character that code page 932 cannot hold: " + fault);
}

std::string FromFileName(std::string_view name, const std::string& what) {
  if (Encode(name).problem == Problem::NotUtf8 && IsCodePage932(name)) return std::string(name);
  return FromUtf8(name, what);
}

}  // namespace korvel::cp932
