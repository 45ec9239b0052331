#pragma once
// The ballot box: the record's `ballots` file, one line per ballot ("BALLOT PROOF"), written
// by many intake processes at once. Each writer holds an exclusive lock on the file while it
// reads and appends, so no ballot is lost or repeated; an append is flushed before its codes
// are handed out, and a line torn by a writer killed mid-append is cut off by the next writer,
// before anything else is read or written. Opening the box reads only its tail: a writer
// finds earlier copies of its ballots through the box's index (record/ballot_index.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_lock.h"
#include "record/layout.h"
#include "record/record_files.h"

namespace ectally::record {

// The lines of `text` that end with a line feed; a last line without one is torn.
std::vector<std::string> whole_lines(const std::string& text);

// The bytes of a box file open at `fd`, read by place; `size` bytes of it were there when it
// was opened (a writer's: its whole lines; a reader's: the file, a torn tail too).
struct BoxView {
  int fd = -1;
  std::uint64_t size = 0;
  // `length` bytes of the file from `offset`, fewer where it ends.
  std::string read_at(std::uint64_t offset, std::size_t length) const;
  // The `length` bytes at `offset` when they are a whole line of the box: the box's start or a
  // line feed before them, a line feed after them.
  std::optional<std::string> line_at(std::uint64_t offset, std::uint64_t length) const;
};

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
  BoxView view() const { return BoxView{lock_.fd(), size_}; }
  // Appends the lines, each ended by a line feed, and flushes them to the disk: all of them or,
  // when the disk refuses any byte, none (the box is cut back before FileError is thrown).
  void append(const std::vector<std::string>& lines);
  // One add's lines in many writes and one flush: write() appends lines without flushing
  // them, commit() flushes every line written since the last commit. When the disk refuses a
  // byte or the flush, the box is cut back to its length at the last commit, before FileError
  // is thrown: none of the add's lines is taken.
  void write(const std::vector<std::string>& lines);
  void commit();

 private:
  [[noreturn]] void cut_back(const std::string& why);

  FileLock lock_;
  std::uint64_t size_ = 0;       // with the lines written and not yet committed
  std::uint64_t committed_ = 0;  // the box's length at the last commit
  std::size_t pending_ = 0;      // the lines written since
};

// The box's whole lines, read without the lock (a line being appended is left out).
std::vector<std::string> read_ballot_lines(const Folder& folder);

// The box as a step that does not write it reads it: opened as the record's readers open a
// file (a symbolic link to a regular file is fine; anything else is refused by name), and
// streamed one whole line at a time, so that a box of any size costs a line's memory.
class BoxReader {
 public:
  explicit BoxReader(const Folder& folder);  // throws FileError
  // Waits for a shared lock on the box, which its writers' exclusive lock keeps out: while it
  // is held no ballot is being appended and no index written. Without locks on the file
  // system the reader goes on unlocked, and checks what it reads as ever.
  void lock_shared();
  void unlock();
  // The box's bytes up to its end when it was opened or last locked.
  BoxView view() const { return BoxView{file_.get(), size_}; }
  // Calls `each` with the whole lines from `offset` (the start of a line) to the file's end,
  // without their line feeds, until it returns true; the number of lines it was called with.
  // Writers only ever append after the last whole line, so the lines read are whole ones even
  // while one appends, without the lock.
  std::uint64_t each_line(std::uint64_t offset,
                          const std::function<bool(const std::string& line)>& each) const;

 private:
  FileHandle file_;
  std::uint64_t size_ = 0;
  bool locked_ = false;
};

// The number of the box's whole lines, read by BoxReader.
std::uint64_t count_ballot_lines(const Folder& folder);

// The lines of the record's audited ballots, the last one with or without its line feed; none
// when the record has no `audited` file.
std::vector<std::string> read_audited_lines(const Folder& folder);

}  // namespace ectally::record
