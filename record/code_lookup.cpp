#include "record/code_lookup.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>

#include "record/ballot_box.h"
#include "record/ballot_index.h"
#include "record/index_format.h"
#include "record/record.h"
#include "record/record_files.h"

namespace ectally::record {
namespace {

// What the index says: the line with the code, or that none of the lines it covers has it;
// nothing to go by is an index that covers nothing.
struct IndexAnswer {
  std::uint64_t line = 0;
  std::uint64_t covered = 0;  // bytes of the box
  std::uint64_t lines = 0;
};

// A slot's line fits the lines around it: each line before and after it takes a byte at least.
bool fits(const IndexSlot& slot, const IndexHeader& header) {
  const std::uint64_t end = slot.offset + slot.length + 1;
  return slot.line <= header.lines && end <= header.covered && slot.line - 1 <= slot.offset &&
         header.lines - slot.line <= header.covered - end;
}

IndexAnswer ask_index(const Folder& folder, const BoxView& box, const std::string& code) {
  const FileHandle file(
      ::openat(folder.fd(), kCodeIndexFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) return {};
  const std::optional<IndexHeader> header = read_index_header(file.get(), kCodeIndex.mark, box);
  if (!header) return {};
  const std::uint64_t digest = index_digest(code);
  const std::uint64_t mask = header->capacity - 1;
  std::uint64_t at = digest & mask;
  // A run holds the slots the header counts and, beyond them, a killed writer's slots for
  // lines after the covered ones, a byte of the box at least each: a longer run is damage.
  const std::uint64_t bound = index_probe_bound(header->count, header->capacity);
  std::uint64_t beyond = 0;
  for (std::uint64_t probe = 0; probe < std::min(bound + beyond, header->capacity);
       ++probe, at = (at + 1) & mask) {
    unsigned char bytes[kIndexSlotBytes];
    if (!pread_all(file.get(), bytes, sizeof bytes, index_slot_place(at))) return {};
    const std::optional<IndexSlot> slot = decode_index_slot(bytes, box.size);
    if (!slot) return {};
    if (slot->digest == 0) return {0, header->covered, header->lines};
    if (slot->offset >= header->covered) {
      // A killed writer's, for a line the scan of the lines after the covered ones reads anyway.
      if (beyond < box.size - header->covered) ++beyond;
      continue;
    }
    if (slot->digest != digest) continue;
    const std::optional<std::string> line = box.line_at(slot->offset, slot->length);
    if (!line || !fits(*slot, *header) || ballot_code_of_line(*line) != code) return {};
    return {slot->line, header->covered, header->lines};
  }
  return {};
}

}  // namespace

CodeFound find_code(const Folder& folder, const std::string& code) {
  BoxReader box(folder);
  // The index is read while no writer appends to the box or writes the index; the box is
  // scanned without the lock, so that a long scan keeps no ballot waiting.
  box.lock_shared();
  const IndexAnswer answer = ask_index(folder, box.view(), code);
  box.unlock();
  if (answer.line != 0) return {answer.line, 0};
  bool found = false;
  const std::uint64_t read = box.each_line(answer.covered, [&](const std::string& line) {
    found = ballot_code_of_line(line) == code;
    return found;
  });
  if (found) return {answer.lines + read, 0};
  return {0, answer.lines + read};
}

}  // namespace ectally::record
