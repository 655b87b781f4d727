#pragma once

#include <filesystem>
#include <utility>

#include "convert/error.h"
#include "convert/format/pdb_reader.h"

namespace korvel {

// A damaged database as the converter reports it: the step that names what
// is wrong, the file, and the numbers the sentence gives, with the fault that
// the strict reading found.
class PdbFormatError : public ConvertError {
 public:
  PdbFormatError(const std::filesystem::path& file, PdbFaultDetail detail);
  const PdbFaultDetail& detail() const { return detail_; }

 private:
  PdbFaultDetail detail_;
};

// Runs `read`, a strict reading of the database `file` (ReadPdb), and throws
// the fault it finds as the PdbFormatError that names `file`.
template <typename Read>
auto NamingTheFile(const std::filesystem::path& file, Read&& read) -> decltype(std::forward<Read>(read)()) {
  try {
    return std::forward<Read>(read)();
  } catch (const PdbFaultFound& found) {
    throw PdbFormatError(file, found.detail());
  }
}

}  // namespace korvel
