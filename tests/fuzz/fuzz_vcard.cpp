// Fuzzes reading contacts (see fuzz_import.h).
#include "tests/fuzz/fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::FuzzImport(korvel::SourceFormat::Vcard, data, size);
}
