/*
 * Keeps ballots as lines of one append-only file, where only a line feed makes a line count. The
 * writer locks the file, finds the end of its last whole line and cuts off what follows, then adds
 * lines through write() and makes them durable through commit(). Two lengths steer this: size_ is
 * where the next write goes, committed_ is where a failed write or flush cuts the file back to.
 * Readers open the file on their own descriptor and skip an unfinished last line instead of
 * cutting it.
 */
#include "record/ballot_box.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "record/record_files.h"

namespace ectally::record {
namespace {

constexpr std::size_t kStreamBytes = 1 << 20;

// Reads from the descriptor's current position to the end, so a caller whose descriptor has moved
// must seek to the start first.
std::string read_whole(int fd, const std::string& name) {
  std::string text;
  char buffer[65536];
  while (true) {
    const long got = read_some(fd, buffer, sizeof buffer);
    if (got < 0) throw FileError(name, errno);
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

// "a\nb\nc" gives "a" and "b"; an empty line counts as a line, so "\n" gives one empty string and
// "" gives none.
std::vector<std::string> whole_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return lines;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

BallotBox::BallotBox(const Folder& folder) : lock_(folder.fd(), kBallotsFile) {
  struct stat status {};
  if (::fstat(lock_.fd(), &status) != 0) throw FileError(kBallotsFile, errno);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // The end of the last whole line, found from the end: only a torn tail is read.
  std::uint64_t end = size;
  // The one-byte read settles the usual case, a box that ends in a line feed. Otherwise the search
  // goes back in chunks: with 10 bytes and the last feed at byte 6, the chunk is 10 and end
  // becomes 10 - 10 + 6 + 1 = 7. With no feed at all, end reaches 0 and the box is emptied.
  // read_at() does not consult size_, which is still 0 here.
  while (end > 0 && read_at(end - 1, 1) != "\n") {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(end, 65536));
    const std::string tail = read_at(end - chunk, chunk);
    if (tail.size() != chunk) throw FileError(kBallotsFile, "shorter than it was a moment ago");
    const std::size_t feed = tail.rfind('\n');
    if (feed != std::string::npos) {
      end = end - chunk + feed + 1;
      break;
    }
    end -= chunk;
  }
  if (end != size) {
    // The tail of an append that never finished: its ballots were never accepted.
    if (::ftruncate(lock_.fd(), static_cast<off_t>(end)) != 0 || ::fsync(lock_.fd()) != 0)
      throw FileError(kBallotsFile, errno);
  }
  size_ = committed_ = end;
}

std::vector<std::string> BallotBox::read_lines() const {
  // write() moves the descriptor's position, so reading from it without this seek would miss
  // earlier lines.
  if (::lseek(lock_.fd(), 0, SEEK_SET) < 0) throw FileError(kBallotsFile, errno);
  return whole_lines(read_whole(lock_.fd(), kBallotsFile));
}

std::string BallotBox::read_at(std::uint64_t offset, std::size_t length) const {
  return view().read_at(offset, length);
}

std::string BoxView::read_at(std::uint64_t offset, std::size_t length) const {
  std::string text(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const long some = pread_some(fd, text.data() + got, length - got, offset + got);
    if (some < 0) throw FileError(kBallotsFile, errno);
    if (some == 0) break;
    got += static_cast<std::size_t>(some);
  }
  text.resize(got);
  return text;
}

std::optional<std::string> BoxView::line_at(std::uint64_t offset, std::uint64_t length) const {
  // The line and its feed must fit: with size 10 and length 3, the last offset allowed is 6, its
  // feed being byte 9. Testing length first keeps the unsigned subtraction from wrapping.
  if (length >= size || offset > size - length - 1) return std::nullopt;
  // The line with the line feed before it (or the box's start) and after it.
  const std::uint64_t from = offset == 0 ? 0 : offset - 1;
  const std::size_t bytes = static_cast<std::size_t>(length) + (offset == 0 ? 1 : 2);
  std::string text = read_at(from, bytes);
  // The first feed after the leading one must be the last byte, or the range spans several lines.
  // In "ab\ncd\n", offset 3 and length 2 read "\ncd\n" and give "cd"; offset 0 and length 5 meet a
  // feed at byte 2 and give nothing.
  if (text.size() != bytes || text.back() != '\n' || (offset != 0 && text[0] != '\n') ||
      text.find('\n', offset == 0 ? 0 : 1) != text.size() - 1)
    return std::nullopt;
  text.pop_back();
  if (offset != 0) text.erase(0, 1);
  return text;
}

void BallotBox::append(const std::vector<std::string>& lines) {
  write(lines);
  commit();
}

void BallotBox::write(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // Counted before the write, so that cut_back() includes these lines in its message when the
  // write fails.
  pending_ += lines.size();
  if (::lseek(lock_.fd(), static_cast<off_t>(size_), SEEK_SET) < 0 ||
      !write_all(lock_.fd(), text.data(), text.size()))
    cut_back(std::strerror(errno));
  // Moves only after every byte is written; the next write() seeks here.
  size_ += text.size();
}

void BallotBox::commit() {
  if (pending_ == 0) return;
  // committed_ must not move before the flush succeeds, since cut_back() truncates to it.
  if (::fsync(lock_.fd()) != 0) cut_back(std::strerror(errno));
  committed_ = size_;
  pending_ = 0;
}

void BallotBox::cut_back(const std::string& why) {
  // A full disk took part of the add, or took it without flushing it: the box is cut back
  // to its length before the add, under the lock, so that no ballot of a failed add is counted
  // (its voter, told it failed, hands it in again).
  const std::size_t count = pending_;
  // The members return to the last commit before the calls below, which may fail and throw; count
  // keeps the number for the message.
  pending_ = 0;
  size_ = committed_;
  const std::string ballots =
      count == 1 ? "the ballot of this add" : std::to_string(count) + " ballots";
  if (::ftruncate(lock_.fd(), static_cast<off_t>(committed_)) != 0 || ::fsync(lock_.fd()) != 0)
    throw FileError(kBallotsFile,
                    why + " while appending " + ballots + ", and the box could not be cut back (" +
                        std::strerror(errno) + "): add them again to learn which are in it");
  throw FileError(kBallotsFile,
                  why +
                      (count == 1 ? ": " + ballots + " was not taken"
                                  : ": none of the " + ballots + " of this add was taken") +
                      ", the box is as it was");
}

namespace {

// The whole text of the regular file `name`; "" when `may_be_missing` and it is not there.
std::string read_regular(const Folder& folder, const char* name, bool may_be_missing) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the file type check below
  // then refuses it.
  const int fd = ::openat(folder.fd(), name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && may_be_missing && errno == ENOENT) return {};
  if (fd < 0) throw FileError(name, errno);
  FileHandle file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw FileError(name, errno);
  if (!S_ISREG(status.st_mode)) throw FileError(name, "not a regular file");
  return read_whole(fd, name);
}

}  // namespace

std::vector<std::string> read_ballot_lines(const Folder& folder) {
  return whole_lines(read_regular(folder, kBallotsFile, false));
}

BoxReader::BoxReader(const Folder& folder)
    : file_(::openat(folder.fd(), kBallotsFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  if (file_.get() < 0) throw FileError(kBallotsFile, errno);
  struct stat status {};
  if (::fstat(file_.get(), &status) != 0) throw FileError(kBallotsFile, errno);
  if (!S_ISREG(status.st_mode)) throw FileError(kBallotsFile, "not a regular file");
  size_ = static_cast<std::uint64_t>(status.st_size);
}

void BoxReader::lock_shared() {
  // The size is taken again once the wait is over, because a writer may have appended lines or cut
  // a torn tail meanwhile.
  locked_ = ectally::lock_shared(file_.get());
  struct stat status {};
  if (::fstat(file_.get(), &status) != 0) throw FileError(kBallotsFile, errno);
  size_ = static_cast<std::uint64_t>(status.st_size);
}

void BoxReader::unlock() {
  if (locked_) ::flock(file_.get(), LOCK_UN);
  locked_ = false;
}

std::uint64_t BoxReader::each_line(std::uint64_t offset,
                                   const std::function<bool(const std::string&)>& each) const {
  // Reads on to the file's present end, not to size_. Reads of "ab\ncd" and then "e\n" hand over
  // "ab" and "cde".
  std::vector<char> buffer(kStreamBytes);
  std::string pending;  // the start of a line that goes on in the next read
  std::uint64_t lines = 0;
  while (true) {
    const long got = pread_some(file_.get(), buffer.data(), buffer.size(), offset);
    if (got < 0) throw FileError(kBallotsFile, errno);
    // Whatever is still in pending here has no line feed: it is neither handed over nor counted.
    if (got == 0) return lines;
    offset += static_cast<std::uint64_t>(got);
    const char* start = buffer.data();
    const char* const end = start + got;
    for (const char* feed; (feed = static_cast<const char*>(
                                std::memchr(start, '\n', static_cast<std::size_t>(end - start))));
         start = feed + 1) {
      pending.append(start, feed);
      ++lines;
      // The line that stops the walk is already in the count.
      if (each(pending)) return lines;
      pending.clear();
    }
    pending.append(start, end);
  }
}

std::uint64_t count_ballot_lines(const Folder& folder) {
  return BoxReader(folder).each_line(0, [](const std::string&) { return false; });
}

std::vector<std::string> read_audited_lines(const Folder& folder) {
  std::string text = read_regular(folder, kAuditedFile, true);
  // A last line without its line feed is still an audited ballot, never to be cast.
  if (!text.empty() && text.back() != '\n') text += '\n';
  // An empty or missing file gets no line feed above, which would have made it one empty line.
  return whole_lines(text);
}

}  // namespace ectally::record
