#include "cli/encoding_options.h"

#include "cli/options.h"

namespace korvel::cli {

using messages::Msg;

EncodingChoice ParseListEncoding(std::string_view text) {
  if (text == "auto") return EncodingChoice::Auto;
  if (text == "cp932") return EncodingChoice::Cp932;
  if (text == "utf-8") return EncodingChoice::Utf8;
  if (text == "utf-16") return EncodingChoice::Utf16;
  throw UsageError{Msg::UnknownListEncoding, std::string(text)};
}

WrittenEncoding ParseWrittenEncoding(std::string_view text) {
  if (text == "cp932") return WrittenEncoding::Cp932;
  if (text == "utf-8") return WrittenEncoding::Utf8;
  throw UsageError{Msg::UnknownOutputEncoding, std::string(text)};
}

std::string EncodingName(messages::Language language, const Detection& encoding) {
  switch (encoding.encoding) {
    case ListEncoding::Cp932:
      break;
    case ListEncoding::Utf8:
      return messages::Text(language, encoding.markBytes > 0 ? Msg::EncodingUtf8WithMark : Msg::EncodingUtf8);
    case ListEncoding::Utf16LittleEndian:
      return messages::Text(language, Msg::EncodingUtf16LittleEndian);
    case ListEncoding::Utf16BigEndian:
      return messages::Text(language, Msg::EncodingUtf16BigEndian);
  }
  return messages::Text(language, Msg::EncodingCp932);
}

}  // namespace korvel::cli
