#include "record/ballot_box.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "record/record_files.h"

namespace ectally::record {
namespace {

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
  if (::lseek(lock_.fd(), 0, SEEK_SET) < 0) throw FileError(kBallotsFile, errno);
  const std::string text = read_whole(lock_.fd(), kBallotsFile);
  const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
  if (whole != text.size()) {
    // The tail of an append that never finished: its ballots were never accepted.
    if (::ftruncate(lock_.fd(), static_cast<off_t>(whole)) != 0 || ::fsync(lock_.fd()) != 0)
      throw FileError(kBallotsFile, errno);
  }
  lines_ = whole_lines(text);
}

void BallotBox::append(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  if (::lseek(lock_.fd(), 0, SEEK_END) < 0 || !write_all(lock_.fd(), text.data(), text.size()) ||
      ::fsync(lock_.fd()) != 0)
    throw FileError(kBallotsFile, errno);
  lines_.insert(lines_.end(), lines.begin(), lines.end());
}

namespace {

// The whole text of the regular file `name`; "" when `may_be_missing` and it is not there.
std::string read_regular(const Folder& folder, const char* name, bool may_be_missing) {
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

std::vector<std::string> read_audited_lines(const Folder& folder) {
  std::string text = read_regular(folder, kAuditedFile, true);
  // A last line without its line feed is still an audited ballot, never to be cast.
  if (!text.empty() && text.back() != '\n') text += '\n';
  return whole_lines(text);
}

}  // namespace ectally::record
