#pragma once
// The ballot box: the record's `ballots` file, one line per ballot ("BALLOT PROOF"), written
// by many intake processes at once. Each writer holds an exclusive lock on the file while it
// reads and appends, so no ballot is lost or repeated; an append is flushed before its codes
// are handed out, and a line torn by a writer killed mid-append is cut off by the next writer,
// before anything else is read or written. Opening the box reads only its tail: a writer
// finds earlier copies of its ballots through the box's index (record/ballot_index.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_lock.h"

namespace ectally::record {

constexpr const char* kBallotsFile = "ballots";
// Ballots that voters audited (ballot, proof, audit text per line): none of them may be cast.
constexpr const char* kAuditedFile = "audited";

// The lines of `text` that end with a line feed; a last line without one is torn.
std::vector<std::string> whole_lines(const std::string& text);

class BallotBox {
 public:
  // Locks the box of the record in `folder` (throws FileError when there is none).
  explicit BallotBox(const Folder& folder);
  // The bytes of the box's whole lines.
  std::uint64_t size() const { return size_; }
  // The box's ballot lines, without line feeds: the whole box, read at once.
  std::vector<std::string> read_lines() const;
  // `length` bytes of the box from `offset`, fewer where the box ends.
  std::string read_at(std::uint64_t offset, std::size_t length) const;
  // Appends the lines, each ended by a line feed, and flushes them to the disk.
  void append(const std::vector<std::string>& lines);

 private:
  FileLock lock_;
  std::uint64_t size_ = 0;
};

// The box's whole lines, read without the lock (a line being appended is left out).
std::vector<std::string> read_ballot_lines(const Folder& folder);

// The lines of the record's audited ballots, the last one with or without its line feed; none
// when the record has no `audited` file.
std::vector<std::string> read_audited_lines(const Folder& folder);

}  // namespace ectally::record
