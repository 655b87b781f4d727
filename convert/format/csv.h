#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/format/contact.h"

// Contacts as spreadsheets and address books export them: CSV (RFC 4180),
// its fields perhaps in quotes that hold commas, quotes ("") and line breaks.
// Bytes in, in blocks cut anywhere; a field that nobody wants is passed over
// without being held.
namespace korvel {

struct CsvField {
  std::string_view text;   // the quotes undone
  std::uint64_t line = 0;  // the physical line where it begins, from 1
  bool cut = false;        // longer than was kept: `text` holds only its start
};

class CsvRecordHandler {
 public:
  // How many bytes of column `column` (from 0) of the record being read are
  // kept; 0 passes the field over.
  virtual std::size_t Keeps(std::size_t column) = 0;
  // A whole record, its fields by column; a field passed over is empty. An
  // empty line is no record.
  virtual void Record(std::uint64_t line, std::span<const CsvField> fields) = 0;

 protected:
  ~CsvRecordHandler() = default;
};

// Ends of lines: CR LF, LF or CR alone. A quote opens a quoted field only at
// the start of a field; elsewhere it is a byte of the field, and what follows
// a closing quote up to the comma is kept too, as most readers do.
class CsvReader {
 public:
  explicit CsvReader(CsvRecordHandler& handler) : handler_(handler) {}

  void Read(std::string_view bytes);
  // The end of the bytes: the last record is told. Returns the line where a
  // quoted field began that never closed (its record is not told), else 0.
  std::uint64_t Finish();

 private:
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterCr };

  void BeginField();
  void Take(char byte);
  void EndField();
  void EndRecord();
  void LineEnds(char byte);
  bool Separates(char byte);

  CsvRecordHandler& handler_;
  State state_ = State::FieldStart;
  std::uint64_t line_ = 1;
  std::uint64_t recordLine_ = 1;
  std::size_t column_ = 0;
  std::size_t keeps_ = 0;
  bool recordBegun_ = false;
  char last_ = 0;  // the byte read last, and the one before it
  char previous_ = 0;
  std::vector<std::string> texts_;  // by column, reused from record to record
  std::vector<CsvField> fields_;
};

// The contacts of a CSV export: Google Contacts' (Birthday; Event N - Type or
// Label with Event N - Value, "Anniversary"; Name, or Given Name and Family
// Name, or First Name and Last Name), Outlook's (Birthday, Anniversary;
// First Name, Middle Name, Last Name; in Japanese 誕生日, 記念日, 名, 姓), or
// two columns of date and name, with or without a first line that names them.
// A name is the file's bytes, UTF-8 or code page 932, as its user tells.
class CsvContactReader final : private CsvRecordHandler {
 public:
  // The first line named no date column, and the file is not two columns.
  struct NoDateColumn {};

  explicit CsvContactReader(std::function<void(const ContactCard&)> onContact) : onContact_(std::move(onContact)) {}

  void Read(std::string_view bytes) { records_.Read(bytes); }
  std::uint64_t Finish() { return records_.Finish(); }
  // The names are code page 932 bytes, else UTF-8; told before the first
  // contact that holds a byte above 0x7F. `told`: the user said which.
  void SetCp932(bool cp932, bool told = false) {
    cp932_ = cp932;
    told_ = told;
  }

  // The most bytes of a name or a date that are kept.
  static constexpr std::size_t kMaxValueBytes = std::size_t{4} * 1024;

 private:
  std::size_t Keeps(std::size_t column) override;
  void Record(std::uint64_t line, std::span<const CsvField> fields) override;
  void TakeHeader(std::span<const CsvField> fields);
  void TakeContact(std::uint64_t line, std::span<const CsvField> fields) const;

  // An event's type and value columns.
  struct Event {
    std::string number;
    std::size_t type = kNone;
    std::size_t value = kNone;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::function<void(const ContactCard&)> onContact_;
  CsvReader records_{*this};
  bool headerRead_ = false;
  bool cp932_ = false;
  bool told_ = false;
  std::size_t name_ = kNone;
  std::size_t given_ = kNone;
  std::size_t middle_ = kNone;
  std::size_t family_ = kNone;
  std::size_t birthday_ = kNone;
  std::size_t anniversary_ = kNone;
  std::vector<Event> events_;
  std::vector<bool> wanted_;
};

// The number of columns of the first record of `head` when it is a header
// that names a date column that CsvContactReader reads, else 0.
std::size_t CsvDateHeaderColumns(std::string_view head);

}  // namespace korvel
