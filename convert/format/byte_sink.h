#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace korvel {

// `count` bytes from `Size` to twice that, as two copies of `Size` bytes
// that overlap: each is one load and one store.
template <std::size_t Size>
void CopyOverlapping(char* to, const char* from, std::size_t count) {
  std::memcpy(to, from, Size);
  std::memcpy(to + count - Size, from + count - Size, Size);
}

// Copies `count` bytes. Most that a job copies are a few (a name, a record's
// fixed part), and a library call would cost more than they.
inline void CopyBytes(char* to, const char* from, std::size_t count) {
  if (count > 32) {
    std::memcpy(to, from, count);
  } else if (count >= 16) {
    CopyOverlapping<16>(to, from, count);
  } else if (count >= 8) {
    CopyOverlapping<8>(to, from, count);
  } else if (count >= 4) {
    CopyOverlapping<4>(to, from, count);
  } else if (count >= 2) {
    CopyOverlapping<2>(to, from, count);
  } else if (count == 1) {
    *to = *from;
  }
}

// A buffer whose bytes are not cleared first, as only what is read or
// written into it is ever read from it: a run is short, and clearing buffers
// it never fills would be a part of it.
class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t size) : bytes_(new char[size]), size_(size) {}
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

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

// Gathers the small writes of a job into blocks of 64 KiB for `sink`, so
// that a record costs a copy rather than a call. What it holds reaches the
// sink in Flush(); a job that fails before it leaves it there.
class GatheredWrites {
 public:
  explicit GatheredWrites(ByteSink& sink) : sink_(sink), bytes_(kBytes) {}
  GatheredWrites(const GatheredWrites&) = delete;
  GatheredWrites& operator=(const GatheredWrites&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty text may have no bytes at all to copy from
    // Full blocks go on: a sink may take a block of this size without a copy.
    while (bytes.size() > kBytes - held_) {
      const std::size_t fits = kBytes - held_;
      std::memcpy(bytes_.data() + held_, bytes.data(), fits);
      held_ = kBytes;
      bytes.remove_prefix(fits);
      Flush();
    }
    CopyBytes(bytes_.data() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
  }
  static constexpr std::size_t kMaxRoom = std::size_t{64} << 10;

  // Room for `bytes` (at most kMaxRoom) to be written in place, then Took()
  // for what was: a writer that assembles its bytes needs no copy of its own.
  char* Room(std::size_t bytes) {
    if (bytes > kBytes - held_) Flush();
    return bytes_.data() + held_;
  }
  void Took(std::size_t bytes) { held_ += bytes; }
  // What Room() gives without handing anything on first.
  std::size_t RoomLeft() const { return kBytes - held_; }

  void Flush() {
    if (held_ == 0) return;
    sink_.Write(std::string_view(bytes_.data(), held_));
    held_ = 0;
  }

 private:
  static constexpr std::size_t kBytes = kMaxRoom;
  ByteSink& sink_;
  ByteBuffer bytes_;
  std::size_t held_ = 0;
};

}  // namespace korvel
