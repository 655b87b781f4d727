#pragma once

#include <string>
#include <string_view>

#include "convert/files/file_io.h"

namespace korvel::test {

// A database or list written to memory.
class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace korvel::test
