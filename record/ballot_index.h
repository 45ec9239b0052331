#pragma once
// The box's indexes: hidden files in the record, each an open-addressed table (its format in
// record/index_format.h) of keys of the box's lines with the line and the place of each in
// `ballots`. `.ballots-index` is keyed by the ballot, so that a writer finds an earlier copy
// of its ballot by reading a few slots, not the whole box; `.ballots-codes` by the ballot code,
// so that a voter's code is looked up the same way (record/code_lookup.h). An index is a cache
// that the box's writers own, under the box's lock, and deleting it is safe. Its header says
// how many bytes of the box it covers and fingerprints the last line it covers; an index that
// covers less is extended over the lines after, and one that is missing, torn, garbled or does
// not match the box is built again from the box. A digest only ever points at a line: the key
// is compared with the line itself, so a collision refuses nothing.
//
// The index is written only after the box holds the lines it adds: its slots first, flushed,
// then its header. A writer killed on the way leaves a header that covers less than the box,
// and slots that the next writer finds again as it extends the index over those lines.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/atomic_file.h"
#include "record/ballot_box.h"
#include "record/index_format.h"
#include "record/layout.h"

namespace ectally::record {

// The marks of the first writers, whose empty slots were zeros, are built again.
constexpr IndexKind kBallotIndex{kBallotIndexFile, "ecboxix2"};
constexpr IndexKind kCodeIndex{kCodeIndexFile, "ecboxcd2"};

// The key of a box line: the ballot (two lines with the same ballot are the same ballot
// twice), or the ballot code.
using BallotOf = std::function<std::string(const std::string& line)>;

class BallotIndex {
 public:
  // The index of the locked `box` of the record in `folder`, brought up to the whole box (in
  // memory: the file is written by save()): by ballot, or of the `kind` keyed by `key_of`.
  BallotIndex(const Folder& folder, const BallotBox& box, BallotOf ballot_of)
      : BallotIndex(folder, box, kBallotIndex, std::move(ballot_of)) {}
  BallotIndex(const Folder& folder, const BallotBox& box, const IndexKind& kind, BallotOf key_of);
  BallotIndex(const BallotIndex&) = delete;
  BallotIndex& operator=(const BallotIndex&) = delete;
  ~BallotIndex();

  // The line (from 1) of the box that holds `ballot`, counting the lines added; 0 for none.
  // A slot is taken only once the line it points at is read and holds `ballot`; a slot that
  // is garbled, zeroed, points elsewhere or ends no run in time sends the lookup to the box.
  std::size_t line_of(const std::string& ballot);
  struct Earlier {
    std::size_t line = 0;  // 0 for none
    std::string text;      // the box line
  };
  Earlier earlier(const std::string& ballot);
  // Counts `line`, whose ballot is `ballot` and which the box does not hold, as the next line.
  void add(const std::string& ballot, const std::string& line);
  // The lines added, in order, for the box to append.
  const std::vector<std::string>& added() const { return added_lines_; }
  // The lines added are in the box now (written, not yet flushed): they are looked up there,
  // and the next lines added follow them.
  void appended();
  // Writes the index once the box holds the lines added; nothing when none were. A failure
  // leaves the file for the next writer to extend or build again, and is not reported: the
  // ballots are in the box.
  void save() noexcept;

 private:
  using Slot = IndexSlot;

  bool read_header();
  void build();
  void index_box_from(std::uint64_t offset);
  void insert(const Slot& slot, const std::string& ballot, bool from_box);
  // The line of `slot` when it holds `ballot`.
  std::optional<std::string> line_holding(const Slot& slot, const std::string& ballot) const;
  Slot slot(std::uint64_t at) const;
  void put(std::uint64_t at, const Slot& slot);
  void load_all();
  void grow();
  bool write_whole() const;
  bool write_changes() const;

  const Folder& folder_;
  const BallotBox& box_;
  IndexKind kind_;
  BallotOf ballot_of_;
  int fd_ = -1;
  bool writable_ = true;
  std::uint64_t capacity_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t covered_ = 0;    // bytes of the box indexed
  std::uint64_t uncovered_ = 0;  // bytes of the box after those the file's header covered
  std::uint64_t lines_ = 0;      // lines of the box indexed
  std::uint64_t box_lines_ = 0;  // lines of the box when it was opened; the lines added follow
  std::uint64_t last_offset_ = 0;
  std::uint64_t last_digest_ = 0;
  // Either the whole table in memory, written whole, or the slots changed since the file was
  // read, written one by one.
  bool whole_ = false;
  bool built_ = false;  // the table was built from the box, not read from the file
  std::vector<Slot> slots_;
  std::unordered_map<std::uint64_t, Slot> changed_;
  std::vector<std::string> added_lines_;
  std::vector<std::string> added_ballots_;
  std::uint64_t added_bytes_ = 0;  // the added lines with their line feeds
  std::uint64_t appended_ = 0;     // lines added and appended to the box since it was opened
  std::string last_appended_;
};

}  // namespace ectally::record
