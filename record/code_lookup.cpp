#include "record/code_lookup.h"

#include <fcntl.h>

#include <algorithm>
#include <functional>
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

enum class Run { kFound, kEnded, kDamaged };

// Follows the run of `digest` in the index open at `file`, calling `each` with its slots of
// that digest for lines the header covers, until it returns true.
Run follow_run(const FileHandle& file, const IndexHeader& header, const BoxView& box,
               std::uint64_t digest, const std::function<bool(const IndexSlot&)>& each) {
  const std::uint64_t mask = header.capacity - 1;
  std::uint64_t at = digest & mask;
  // A run holds the slots the header counts and, beyond them, a killed writer's slots for
  // lines after the covered ones, a byte of the box at least each: a longer run is damage.
  const std::uint64_t bound = index_probe_bound(header.count, header.capacity);
  std::uint64_t beyond = 0;
  for (std::uint64_t probe = 0; probe < std::min(bound + beyond, header.capacity);
       ++probe, at = (at + 1) & mask) {
    unsigned char bytes[kIndexSlotBytes];
    if (!pread_all(file.get(), bytes, sizeof bytes, index_slot_place(at))) return Run::kDamaged;
    const std::optional<IndexSlot> slot = decode_index_slot(bytes, box.size);
    if (!slot) return Run::kDamaged;
    if (slot->digest == 0) return Run::kEnded;
    if (slot->offset >= header.covered) {
      // A killed writer's, for a line the scan of the lines after the covered ones reads anyway.
      if (beyond < box.size - header.covered) ++beyond;
      continue;
    }
    if (slot->digest == digest && each(*slot)) return Run::kFound;
  }
  return Run::kDamaged;
}

// The index of `kind`, when its header holds for `box`.
std::optional<IndexHeader> open_index(const Folder& folder, const IndexKind& kind,
                                      const BoxView& box, FileHandle& file) {
  file =
      FileHandle(::openat(folder.fd(), kind.file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) return std::nullopt;
  return read_index_header(file.get(), kind.mark, box);
}

// Whether the ballot index, kept by the same writers, files `ballot` at the slot's line: a line
// number cannot be checked against the box without reading all of it up to there, so it is
// taken only when both indexes give it.
bool ballot_index_agrees(const Folder& folder, const BoxView& box, const IndexSlot& found,
                         const std::string& ballot) {
  FileHandle file(-1);
  const std::optional<IndexHeader> header = open_index(folder, kBallotIndex, box, file);
  if (!header) return false;
  bool agrees = false;
  follow_run(file, *header, box, index_digest(ballot), [&](const IndexSlot& slot) {
    if (slot.offset != found.offset) return false;
    agrees = slot.line == found.line && slot.length == found.length;
    return true;
  });
  return agrees;
}

IndexAnswer ask_index(const Folder& folder, const BoxView& box, const std::string& code,
                      const BallotOf& ballot_of) {
  FileHandle file(-1);
  const std::optional<IndexHeader> header = open_index(folder, kCodeIndex, box, file);
  if (!header) return {};
  IndexAnswer answer{0, header->covered, header->lines};
  bool true_slot = true;
  const Run run = follow_run(file, *header, box, index_digest(code), [&](const IndexSlot& slot) {
    const std::optional<std::string> line = box.line_at(slot.offset, slot.length);
    true_slot = line && fits(slot, *header) && ballot_code_of_line(*line) == code &&
                ballot_index_agrees(folder, box, slot, ballot_of(*line));
    answer.line = slot.line;
    return true;
  });
  // A slot that points a code at a line without it, or that the ballot index does not
  // confirm, was damaged or forged: the box says where the code is.
  if (run == Run::kDamaged || !true_slot) return {};
  return answer;
}

}  // namespace

CodeFound find_code(const Folder& folder, const std::string& code, const BallotOf& ballot_of) {
  BoxReader box(folder);
  // The index is read while no writer appends to the box or writes the index; the box is
  // scanned without the lock, so that a long scan keeps no ballot waiting.
  box.lock_shared();
  const IndexAnswer answer = ask_index(folder, box.view(), code, ballot_of);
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
