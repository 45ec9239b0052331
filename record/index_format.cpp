/*
 * Turns index headers and slots into bytes of fixed size and back, and refuses bytes that do not
 * hold together. The encoders lay words out with put64 and seal them with fold; the readers take
 * them back with get64 and compute the same fold, so both sides must keep the same places and
 * order of words. A refusal is an empty optional, which find_code answers by scanning the box.
 */
#include "record/index_format.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "proof/digest.h"

namespace ectally::record {
namespace {

// Each step can be undone (an xor with the shifted value, a product with an odd number), so two
// lists that differ in a single word always give different 64-bit results. A slot keeps only the
// low half, where such a change can go unseen, though rarely.
std::uint64_t fold(std::initializer_list<std::uint64_t> words) {
  std::uint64_t h = 0x6a09e667f3bcc908ULL;
  for (const std::uint64_t word : words) {
    h ^= word;
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
  }
  return h;
}

// The check word of an empty slot ("void"): never 0, so that zeros read as damage.
constexpr std::uint64_t kEmptySlotCheck = 0x64696f76;

void put64(unsigned char* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t get64(const unsigned char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

}  // namespace

// Takes the first eight bytes of the hash, the first one highest. Two keys may share a value, so a
// match is only a candidate: find_code still compares the code in the box line.
std::uint64_t index_digest(std::string_view text) {
  const proof::Sha256Digest digest = proof::sha256(text, "ballot index");
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | digest[static_cast<std::size_t>(i)];
  return value == 0 ? 1 : value;  // 0 marks an empty slot
}

std::string encode_index_header(const char* mark, const IndexHeader& h) {
  unsigned char bytes[kIndexHeaderBytes];
  std::memcpy(bytes, mark, 8);
  const std::uint64_t words[6] = {h.capacity, h.count,       h.covered,
                                  h.lines,    h.last_offset, h.last_digest};
  // The mark fills bytes 0 to 7, the six words bytes 8 to 55 and the check bytes 56 to 63; the
  // check does not cover the mark.
  for (std::size_t i = 0; i < 6; ++i) put64(bytes + 8 * (i + 1), words[i]);
  put64(bytes + 56, fold({words[0], words[1], words[2], words[3], words[4], words[5]}));
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void encode_index_slot(unsigned char* at, const IndexSlot& slot) {
  const std::uint64_t check =
      slot.digest == 0
          ? kEmptySlotCheck
          : static_cast<std::uint32_t>(fold({slot.digest, slot.offset, slot.line, slot.length}));
  put64(at, slot.digest);
  put64(at + 8, slot.offset);
  put64(at + 16, slot.line);
  // The length takes the low 32 bits and the check the high 32: length 5 with check 7 is stored as
  // 0x0000000700000005.
  put64(at + 24, slot.length | check << 32);
}

std::optional<IndexSlot> decode_index_slot(const unsigned char* bytes, std::uint64_t box_size) {
  const IndexSlot found{get64(bytes), get64(bytes + 8), get64(bytes + 16),
                        static_cast<std::uint32_t>(get64(bytes + 24))};
  const auto check = static_cast<std::uint32_t>(get64(bytes + 24) >> 32);
  // For a used slot the bound is strict, to leave a byte for the line feed: in a box of 100 bytes,
  // a line at offset 90 may have length 9 but not 10.
  if (found.digest == 0) {
    // Zeros are no empty slot: a block of the file zeroed by a fault would otherwise hide the
    // lines it pointed at.
    if (found.offset != 0 || found.line != 0 || found.length != 0 || check != kEmptySlotCheck)
      return std::nullopt;
  } else if (check != static_cast<std::uint32_t>(
                          fold({found.digest, found.offset, found.line, found.length})) ||
             found.line == 0 || found.offset + found.length >= box_size) {
    // The file's slots only ever point at whole lines of the box.
    return std::nullopt;
  }
  return found;
}

std::optional<IndexHeader> read_index_header(int fd, const char* mark, const BoxView& box) {
  struct stat status {};
  unsigned char bytes[kIndexHeaderBytes];
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      !pread_all(fd, bytes, sizeof bytes, 0) || std::memcmp(bytes, mark, 8) != 0)
    return std::nullopt;
  std::uint64_t words[7];
  for (std::size_t i = 0; i < 7; ++i) words[i] = get64(bytes + 8 * (i + 1));
  const auto [capacity, count, covered, lines, last_offset, last_digest, check] = words;
  if (check != fold({capacity, count, covered, lines, last_offset, last_digest})) return {};
  // Lookups step through the table with the mask capacity - 1, hence the power of two. A table is
  // at most half full: 1024 slots hold up to 512 and make a file of 64 + 1024 * 32 = 32832 bytes.
  // The capacity is bounded first, so that this size is computed from a small number.
  if (capacity < kIndexFirstCapacity || capacity > kIndexMostCapacity ||
      (capacity & (capacity - 1)) != 0 || count * 2 > capacity || count > lines ||
      lines > covered || covered > box.size ||
      static_cast<std::uint64_t>(status.st_size) != index_slot_place(capacity))
    return std::nullopt;
  if (covered == 0) {
    if (lines != 0) return std::nullopt;
  } else {
    // The last line covered is still the box's line there: a box written again from the
    // start is not taken for the one indexed.
    if (last_offset >= covered || covered - last_offset > UINT32_MAX) return std::nullopt;
    // One byte less, for the line feed: with 100 bytes covered and the last line at 90, the text
    // is 9 bytes long.
    const std::optional<std::string> line = box.line_at(last_offset, covered - last_offset - 1);
    if (!line || index_digest(*line) != last_digest) return std::nullopt;
  }
  return IndexHeader{capacity, count, covered, lines, last_offset, last_digest};
}

}  // namespace ectally::record
