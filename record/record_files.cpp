/*
 * Reads a record's files through one folder descriptor, so that names are looked up in the folder
 * first opened even if its path changes later. An artifact is opened, judged by its own descriptor
 * to be a regular file, then read within a size limit and cut down to its one line. What is wrong
 * with a file comes back as text in `problem`, and the line is then empty. A folder that cannot be
 * used throws FolderError instead, and lack of memory throws LibraryError.
 */
#include "record/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/library_error.h"
#include "group/error_place.h"

namespace ectally::record {
namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string cannot_read(const std::string& name, int error) {
  // The only failure that is not the file's: the verdict must not blame the record for it.
  if (error == ENOMEM) throw LibraryError::out_of_space("verify");
  return name + ": cannot be read: " + std::strerror(error);
}

}  // namespace

FolderError::FolderError(const std::string& folder, int error)
    : std::runtime_error("cannot read '" + folder + "': " + std::strerror(error)),
      error_(error),
      reason_(std::strerror(error)) {}

RecordFolder::RecordFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOMEM) throw LibraryError::out_of_space("verify");
    throw FolderError(path, errno);
  }
  // Owned before the search permission is tested, so that the throw below still closes the
  // descriptor.
  folder_ = FileHandle(fd);
  // A folder that can be listed but not searched holds no file that can be opened.
  if (::faccessat(fd, ".", X_OK, 0) != 0 && errno != ENOSYS) throw FolderError(path, errno);
}

bool RecordFolder::has(const std::string& name) const {
  struct stat status {};
  return ::fstatat(folder_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

FileHandle RecordFolder::open_regular(const std::string& name, std::string& problem,
                                      bool* missing) const {
  problem.clear();
  if (missing) *missing = false;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
  FileHandle file(
      ::openat(folder_.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    // Saved at once: the fstatat below may overwrite errno before the message is made.
    const int error = errno;
    struct stat link {};
    // A symbolic link to nothing is there, though it cannot be opened.
    if (missing && error == ENOENT)
      *missing = ::fstatat(folder_.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0;
    problem = cannot_read(name, error);
    return FileHandle();
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    problem = cannot_read(name, errno);
    return FileHandle();
  }
  // fstat judges the descriptor that will be read, not the name, so swapping the file after the
  // open changes nothing.
  if (!S_ISREG(status.st_mode)) {
    problem = name + ": not a regular file but " + kind_of(status.st_mode);
    return FileHandle();
  }
  return file;
}

ArtifactText RecordFolder::artifact(const std::string& name, std::size_t largest) const {
  ArtifactText out;
  FileHandle file = open_regular(name, out.problem, &out.missing);
  if (file.get() < 0) return out;
  std::string& text = out.line;
  char buffer[4096];
  while (true) {
    // Room for one byte past the limit tells a full file from one too large: with `largest` 8, a
    // ninth byte is refused and no tenth is asked for. Room is thus at least 1, and a read of 0
    // means the end of the file.
    const std::size_t room = largest + 1 - text.size();
    const long got = read_some(file.get(), buffer, std::min(room, sizeof buffer));
    if (got < 0) {
      out.problem = cannot_read(name, errno);
      text.clear();
      return out;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > largest) {
      out.problem = name + ": larger than its artifact can be (" + std::to_string(largest) +
                    " bytes at most)";
      text.clear();
      return out;
    }
  }
  if (text.empty()) {
    out.problem = name + ": an empty file";
  } else if (text.back() == '\n' && text.size() > 1 && text[text.size() - 2] == '\r') {
    out.problem = name + " line 1: ends with CR, a Windows line ending";
  } else {
    // One line feed is dropped before the search, so "ab\n" passes while "ab\n\n" still has a
    // second line.
    if (text.back() == '\n') text.pop_back();
    const std::size_t line_feed = text.find('\n');
    if (line_feed != std::string::npos) {
      out.problem = name + " line 2: a second line";
    } else if (text.empty()) {
      out.problem = name + " line 1: empty";
    } else if (text.back() == '\r') {
      out.problem = name + " line 1: ends with CR, a Windows line ending";
    }
  }
  // A faulty file leaves no text behind that a caller could take for its line.
  if (!out.problem.empty()) text.clear();
  return out;
}

}  // namespace ectally::record
