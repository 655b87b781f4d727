#pragma once

#include <string>
#include <string_view>

#include "convert/encoding.h"
#include "convert/messages/messages.h"

// The --encoding option of tbl2pdb (the list read) and pdb2tbl (the list
// written), and how an encoding is named to the user.
namespace korvel::cli {

// auto, cp932, utf-8 or utf-16; throws UsageError for anything else.
EncodingChoice ParseListEncoding(std::string_view text);

// cp932 or utf-8; throws UsageError for anything else.
WrittenEncoding ParseWrittenEncoding(std::string_view text);

// "UTF-8 with a byte-order mark", "code page 932 (Shift-JIS)", ...
std::string EncodingName(messages::Language language, const Detection& encoding);

}  // namespace korvel::cli
