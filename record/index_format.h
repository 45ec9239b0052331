#pragma once
// The file format of the box's indexes (record/ballot_index.h): a header of 64 bytes, then an
// open-addressed table of 32-byte slots, every word little-endian. The header holds the
// index's mark, the table's capacity, the slots used, the bytes and lines of `ballots` covered,
// the offset and digest of the last line covered, and a check of those words; a slot holds a
// key's digest, the offset, line (from 1) and length of the box line it points at, and a check;
// an empty slot holds zeros and a check word of its own, so that a zeroed slot is damage, not
// an empty one. A lookup follows a key's slots no further than the header's count of slots
// used: a longer run is damage too.
// Both the box's writers, which own the index, and its readers, which trust nothing in it,
// read it through these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/posix_io.h"
#include "record/ballot_box.h"

namespace ectally::record {

constexpr std::size_t kIndexHeaderBytes = 64;
constexpr std::size_t kIndexSlotBytes = 32;
constexpr std::uint64_t kIndexFirstCapacity = 1024;
constexpr std::uint64_t kIndexMostCapacity = std::uint64_t{1} << 36;

// An index file: its name in the record and the eight bytes its header begins with.
struct IndexKind {
  const char* file;
  const char* mark;
};

struct IndexHeader {
  std::uint64_t capacity = 0;
  std::uint64_t count = 0;
  std::uint64_t covered = 0;  // bytes of the box
  std::uint64_t lines = 0;
  std::uint64_t last_offset = 0;
  std::uint64_t last_digest = 0;
};

struct IndexSlot {
  std::uint64_t digest = 0;  // 0: an empty slot
  std::uint64_t offset = 0;
  std::uint64_t line = 0;
  std::uint32_t length = 0;
};

// The slots a lookup reads at most in a table of `count` slots used: a run of more is damage.
constexpr std::uint64_t index_probe_bound(std::uint64_t count, std::uint64_t capacity) {
  return count + 1 < capacity ? count + 1 : capacity;
}

// The digest a key (or a line, for the last line's fingerprint) is filed under; never 0.
std::uint64_t index_digest(std::string_view text);

std::string encode_index_header(const char* mark, const IndexHeader& header);
void encode_index_slot(unsigned char* at, const IndexSlot& slot);
// The slot in `bytes`, when its check holds and it is empty or points inside a box of
// `box_size` bytes.
std::optional<IndexSlot> decode_index_slot(const unsigned char* bytes, std::uint64_t box_size);

// The header of the index open at `fd`, when it bears `mark`, its words agree with each other
// and with the file's size, and the last line it covers is still that line of `box`.
std::optional<IndexHeader> read_index_header(int fd, const char* mark, const BoxView& box);

constexpr std::uint64_t index_slot_place(std::uint64_t at) {
  return kIndexHeaderBytes + at * kIndexSlotBytes;
}

}  // namespace ectally::record
