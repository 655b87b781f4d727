#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/format/date_check.h"
#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"
#include "convert/format/record.h"
#include "convert/messages/messages.h"

// How records and databases are shown as text: tbl2pdb --list, pdb2tbl
// --info and why a record fits no line, in the programs and the web page alike.
namespace korvel::messages {

// Code page 932 bytes for the terminal, as UTF-8: neither undecodable bytes
// nor control bytes, which could drive it, raw.
std::string ShownText(std::string_view bytes);

// The warning for a list whose lines end in carriage returns alone: `path` as
// shown, `line` its first line (code page 932) as LineEndWatch gives it.
std::string CarriageReturnWarning(Language language, const std::string& path, std::string_view line);

// One record as --list shows it: "1975/08/25 TARO", without a line end.
std::string ListLine(const Record& record);

// The header as text, one field a line.
std::string InfoText(Language language, const PdbSummary& db);

// `id` (RecordFitsNoLine, RecordLeftOut; RecordMakesNoEntry, RecordEntryLeftOut)
// for one record that the output does not carry.
std::string UncarriedText(Language language, Msg id, const UncarriedRecord& record);

// A date of line `warning.line` of `path` that the handheld would show wrong.
std::string DateWarningText(messages::Language language, std::string_view path, const DateWarning& warning);

// Nothing was written because `uncarried` of the `records` fit no line, or
// with `entries` make no entry of a calendar or address book.
std::string NothingWrittenText(Language language, std::size_t uncarried, std::size_t records, bool entries = false);

}  // namespace korvel::messages
