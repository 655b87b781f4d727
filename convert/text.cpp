#include "convert/text.h"

#include "convert/cp932.h"
#include "convert/error.h"

namespace korvel::cp932 {

std::string FromUtf8(std::string_view utf8) {
  Encoding encoding = Encode(utf8);
  if (encoding.problem == Problem::None) return std::move(encoding.bytes);
  using messages::Msg;
  throw ConvertError(
      encoding.problem == Problem::NotUtf8 ? Msg::NameNotUtf8 : Msg::NameNotCp932,
      {.text = std::string(utf8), .fault = std::string(utf8.substr(encoding.faultOffset, encoding.faultLength))});
}

std::string FromFileName(std::string_view name) {
  if (Encode(name).problem == Problem::NotUtf8 && IsCodePage932(name)) return std::string(name);
  return FromUtf8(name);
}

}  // namespace korvel::cp932
