#pragma once

// Database to list: one job, the read-back, over a file or bytes. It reads
// the database strictly, judges which records no line of a list can carry,
// drafts the list as it reads where the output takes a draft, refuses, and
// reads the database a second time only where no whole draft holds the list.
// Nothing here opens a file: the shell (conversion.h) hands it a
// DatabaseFile and the output.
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

#include "convert/encoding.h"
#include "convert/format/byte_sink.h"
#include "convert/format/export_writer.h"
#include "convert/format/list_writer.h"
#include "convert/format/palm_date.h"
#include "convert/format/pdb_reader.h"
#include "convert/messages/pdb_faults.h"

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

// How a read-back writes its list.
struct ReadBackOptions {
  UncarriedPolicy policy = UncarriedPolicy::Refuse;
  // UTF-8 refuses, before the list is final, a record whose line would not
  // come back from it as the same bytes.
  WrittenEncoding encoding = WrittenEncoding::Cp932;
  // What the records become: the list, or a calendar's or an address book's
  // entries (always UTF-8; `encoding` is the list's alone).
  ExportFormat format = ExportFormat::List;
};

// Where a read-back writes the list. A draft takes it while the database is
// first read, and becomes the list (the caller commits it) only when the
// whole database was judged and the draft took all of it; where there is no
// draft, or it gave up, the output is opened once the database is judged,
// and a second reading writes the list there.
class ListOutput {
 public:
  // nullptr: no draft, as for an output that cannot take back what it was
  // given (a pipe, standard output).
  virtual ByteSink* Draft() = 0;
  virtual bool DraftIsWhole() const = 0;
  // Called once the database is judged to give a list, before any of it is
  // final: throws to refuse the output (the database itself), which is said
  // only after every fault of the database.
  virtual void Confirm() {}
  // Where the second reading writes; called at most once.
  virtual ByteSink& Open() = 0;

 protected:
  ~ListOutput() = default;
};

// The read-back: the first reading judges every record (and shows each to
// `each`, where given), and the list goes to `output`, from its draft or a
// second reading. The second reading refuses a database that is not what
// the first found, as when another program wrote the file in between,
// naming `database.path()`. Throws ConvertError; when the outcome is not
// written, nothing of the list is final.
ListOutcome ReadBack(DatabaseReadings& database, const ReadBackOptions& options, ListOutput& output,
                     const RecordVisitor* each = nullptr);

// The read-back of `database`, the bytes of a whole database file, into
// `out`, read once; `name` is the file name that errors give. `out` gains
// nothing when the outcome is not written or the database is damaged.
ListOutcome DatabaseToList(std::string_view database, const std::filesystem::path& name, const ReadBackOptions& options,
                           StringSink& out, const RecordVisitor* each = nullptr);
inline ListOutcome DatabaseToList(std::string_view database, const std::filesystem::path& name, UncarriedPolicy policy,
                                  StringSink& out, const RecordVisitor* each = nullptr) {
  return DatabaseToList(database, name, ReadBackOptions{.policy = policy}, out, each);
}

}  // namespace korvel
