#pragma once
// The ballot box: the record's `ballots` file, one line per ballot ("BALLOT PROOF"), written
// by many intake processes at once. Each writer holds an exclusive lock on the file while it
// reads and appends, so no ballot is lost or repeated; an append is flushed before its codes
// are handed out, and a line torn by a writer killed mid-append is cut off by the next writer,
// before anything else is read or written.

#include <cstddef>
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
  // The box's ballot lines, without line feeds.
  const std::vector<std::string>& lines() const { return lines_; }
  // Appends the lines, each ended by a line feed, and flushes them to the disk.
  void append(const std::vector<std::string>& lines);

 private:
  FileLock lock_;
  std::vector<std::string> lines_;
};

// The box's whole lines, read without the lock (a line being appended is left out).
std::vector<std::string> read_ballot_lines(const Folder& folder);

// The lines of the record's audited ballots, the last one with or without its line feed; none
// when the record has no `audited` file.
std::vector<std::string> read_audited_lines(const Folder& folder);

}  // namespace ectally::record
