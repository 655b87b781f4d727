#pragma once

#include <cstddef>
#include <cstdint>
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
  // Drops what was written after the first `size` bytes.
  void TakeBackTo(std::size_t size) { bytes_.resize(size); }

 private:
  std::string bytes_;
};

// Gathers the small writes of a job into blocks for `sink`, so that a record
// costs a copy rather than a call: blocks of 64 KiB, and of 512 KiB once 16
// MiB have gone on. A file on ext4 takes 40 MB in writes of 512 KiB for some
// 10 % less time than in 64 KiB (in 1 MiB, 15 %, but beside a list read in 1
// MiB blocks that takes tbl2pdb past 4 MiB of memory); a small output touches
// no large block's pages, each of which would cost the process a fault. What
// it holds reaches the sink in Flush(); a job that fails before it leaves it
// there.
class GatheredWrites {
 public:
  explicit GatheredWrites(ByteSink& sink) : sink_(sink), bytes_(kMaxRoom) {}
  GatheredWrites(const GatheredWrites&) = delete;
  GatheredWrites& operator=(const GatheredWrites&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty text may have no bytes at all to copy from
    // Full blocks go on: a sink may take a block of this size without a copy.
    while (bytes.size() > RoomLeft()) {
      const std::size_t fits = RoomLeft();
      std::memcpy(bytes_.data() + held_, bytes.data(), fits);
      held_ = bytes_.size();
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
    if (bytes > RoomLeft()) Flush();
    return bytes_.data() + held_;
  }
  void Took(std::size_t bytes) { held_ += bytes; }
  // What Room() gives without handing anything on first.
  std::size_t RoomLeft() const { return bytes_.size() - held_; }

  void Flush() {
    if (held_ == 0) return;
    sink_.Write(std::string_view(bytes_.data(), held_));
    handedOn_ += held_;
    held_ = 0;
    if (handedOn_ >= kLargeOutputBytes && bytes_.size() < kLargeBlockBytes) bytes_ = ByteBuffer(kLargeBlockBytes);
  }

  static constexpr std::uint64_t kLargeOutputBytes = std::uint64_t{16} << 20;
  static constexpr std::size_t kLargeBlockBytes = std::size_t{512} << 10;

 private:
  ByteSink& sink_;
  ByteBuffer bytes_;
  std::size_t held_ = 0;
  std::uint64_t handedOn_ = 0;
};

}  // namespace korvel
