#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korvel {

// Sixteen bytes at once, by the vector extensions of GCC and Clang (SSE2 on
// x86-64, NEON on ARM, SIMD128 in WebAssembly, plain words elsewhere): the
// toolkit of the scans that every line and every record take. It knows
// nothing of lists or databases; their rules are in source_list.h and
// pdb_reader.h.
namespace blocks {

using Block = unsigned char __attribute__((vector_size(16)));
inline constexpr std::size_t kBlock = sizeof(Block);

// The block at `at`; the caller sees that `bytes` holds kBlock bytes from there.
inline Block BlockAt(std::string_view bytes, std::size_t at) {
  Block block;
  std::memcpy(&block, bytes.data() + at, kBlock);
  return block;
}

// Four blocks as one: the least of each byte position, which lies below a
// bound wherever one of the four bytes does.
inline Block LeastOfFour(std::string_view bytes, std::size_t at) {
  const Block a = BlockAt(bytes, at);
  const Block b = BlockAt(bytes, at + kBlock);
  const Block c = BlockAt(bytes, at + 2 * kBlock);
  const Block d = BlockAt(bytes, at + 3 * kBlock);
  const Block ab = a < b ? a : b;
  const Block cd = c < d ? c : d;
  return ab < cd ? ab : cd;
}

// A comparison of blocks gives 0xFF in each byte where it holds: its two
// halves as words.
template <typename Lanes>
inline std::array<std::uint64_t, 2> HalvesOf(Lanes lanes) {
  static_assert(sizeof lanes == 2 * sizeof(std::uint64_t));
  std::array<std::uint64_t, 2> halves;
  std::memcpy(halves.data(), &lanes, sizeof halves);
  return halves;
}

// Whether a comparison holds in any byte.
template <typename Lanes>
inline bool AnyByteSet(Lanes lanes) {
  const auto halves = HalvesOf(lanes);
  return (halves[0] | halves[1]) != 0;
}

// Where a comparison first holds; kBlock where it never does.
template <typename Lanes>
inline std::size_t FirstByteSet(Lanes lanes) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  const auto halves = HalvesOf(lanes);
  if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
  if (halves[1] != 0) return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
  return kBlock;
}

// Where a comparison last holds; kBlock where it never does.
template <typename Lanes>
inline std::size_t LastByteSet(Lanes lanes) {
  const auto halves = HalvesOf(lanes);
  constexpr int kTopBit = 63;
  if (halves[1] != 0) return 8 + static_cast<std::size_t>(kTopBit - std::countl_zero(halves[1])) / 8;
  if (halves[0] != 0) return static_cast<std::size_t>(kTopBit - std::countl_zero(halves[0])) / 8;
  return kBlock;
}

// A block of 0xFF, one of zero and one of 0xFF again: the blocks read from
// it keep the lanes of a block before a place, or from it on.
inline constexpr std::array<unsigned char, 3 * kBlock> kLaneMasks = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// 0xFF in the lanes before `end` (at most kBlock), zero from it on.
inline Block LanesBefore(std::size_t end) {
  Block lanes;
  std::memcpy(&lanes, kLaneMasks.data() + kBlock - end, kBlock);
  return lanes;
}
// 0xFF in the lanes from `first` (at most kBlock) on, zero before it.
inline Block LanesFrom(std::size_t first) {
  Block lanes;
  std::memcpy(&lanes, kLaneMasks.data() + 2 * kBlock - first, kBlock);
  return lanes;
}

}  // namespace blocks
}  // namespace korvel
