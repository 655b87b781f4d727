#pragma once

#include <string>
#include <string_view>

namespace korvel {

// Where written bytes go: a file, a string, the web page's buffer. Each
// Write() appends; a sink that cannot take the bytes throws.
class ByteSink {
 public:
  virtual void Write(std::string_view bytes) = 0;

 protected:
  ~ByteSink() = default;
};

// Collects what is written, in memory.
class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace korvel
