#include "convert/text.h"

#include "convert/cp932.h"
#include "convert/error.h"

namespace korvel::cp932 {

namespace {

// The bytes of `encoding`, the code page 932 form of `utf8`, or the error that
// says what is wrong with it.
std::string BytesOrError(std::string_view utf8, Encoding encoding) {
  if (encoding.problem == Problem::None) return std::move(encoding.bytes);
  using messages::Msg;
  throw ConvertError(
      encoding.problem == Problem::NotUtf8 ? Msg::NameNotUtf8 : Msg::NameNotCp932,
      {.text = std::string(utf8), .fault = std::string(utf8.substr(encoding.faultOffset, encoding.faultLength))});
}

}  // namespace

std::string FromUtf8(std::string_view utf8) { return BytesOrError(utf8, Encode(utf8)); }

std::string FromFileName(std::string_view name) {
  Encoding encoding = Encode(name);
  if (encoding.problem == Problem::NotUtf8 && IsCodePage932(name)) return std::string(name);
  return BytesOrError(name, std::move(encoding));
}

}  // namespace korvel::cp932
