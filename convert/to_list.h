#pragma once

// Database to list: the strict read of a database, what becomes of records
// that no line of a list can carry, and the header's dates. Nothing here
// opens a file.
//
// The whole job on bytes in memory, as the web page calls it:
//
//   korvel::StringSink list;
//   const korvel::ListOutcome outcome =
//       korvel::DatabaseToList(databaseBytes, "friends.pdb", korvel::UncarriedPolicy::Refuse, list);
//   if (!outcome.written) { /* outcome.uncarried says which records and why */ }
//
// A damaged database throws PdbFormatError (a ConvertError) naming the offset
// and what is wrong there; nothing is written then.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "convert/format/byte_sink.h"
#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"

namespace korvel {

// What becomes of records that no line carries (a text with a space, say).
enum class UncarriedPolicy {
  Refuse,    // nothing is written when there is one
  LeaveOut,  // the list holds every other record (pdb2tbl --force)
};

struct ListOutcome {
  PdbSummary database;
  std::vector<UncarriedRecord> uncarried;  // in file order
  bool written = false;                    // false only when Refuse met an uncarried record
};

// One strict reading of a database from its start (ReadPdb over a file or
// bytes), which calls the visitor for each record.
using DatabaseReading = FunctionRef<PdbSummary(const RecordVisitor& visit)>;

// The first reading: what the database is, which records no line carries, and
// whether under `policy` its list is to be written. With `draft`, it also
// writes the list there as it reads, so that a draft that comes through whole
// needs no second reading; the last of it reaches `draft` only when the list
// is to be written.
ListOutcome JudgeDatabase(const DatabaseReading& read, UncarriedPolicy policy, ByteSink* draft = nullptr);

// The second reading: writes the list of the records that a line carries,
// after its heading. Throws when the database is not what the first reading
// (`judged`) found, as when another program wrote it in between; `name` is
// the file that error names.
void WriteListOf(const DatabaseReading& read, const ListOutcome& judged, const std::filesystem::path& name,
                 ByteSink& out);

// WriteListOf for a database that another program may write in between, as a
// file: a record that the first reading found carried and that no line carries
// now is refused too, which the digest of the layout misses where a text or a
// date changed in place.
void WriteListOfChangeable(const DatabaseReading& read, const ListOutcome& judged, const std::filesystem::path& name,
                           ByteSink& out);

// Reads `database`, a whole database file, strictly and writes the list that
// gives its records again into `out` (both readings over the bytes). `name` is
// the file name that errors give.
ListOutcome DatabaseToList(std::string_view database, const std::filesystem::path& name, UncarriedPolicy policy,
                           ByteSink& out);

// Reads `database` strictly for what its header and layout say (pdb2tbl --info).
PdbSummary DescribeDatabase(std::string_view database, const std::filesystem::path& name);

// A date of the header: Palm OS counts seconds from the start of 1904, in the
// handheld's local time.
struct PalmDate {
  int year = 1904;
  unsigned month = 1;
  unsigned day = 1;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

// The date of `seconds`; nullopt for 0, which means the date was never set.
std::optional<PalmDate> PalmDateOf(std::uint32_t seconds);

}  // namespace korvel
