#include "base/secret_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/atomic_file.h"
#include "base/constant_time.h"
#include "base/posix_io.h"
#include "base/wipe.h"

namespace ectally {
namespace {

std::string mode_text(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void refuse_link(const std::string& path) {
  throw FileError(path,
                  "a symbolic link: name the secret file itself, since a step that replaces it "
                  "would replace the link and leave the file it names holding the old secret");
}

// A regular file's bytes, overwritten in place: the name going leaves them on the disk.
void overwrite_with_zeros(int fd) noexcept {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const std::array<char, 256> zeros{};
  for (off_t left = status.st_size; left > 0;) {
    const auto size = static_cast<std::size_t>(std::min<off_t>(left, 256));
    if (!pwrite_all(fd, zeros.data(), size, static_cast<std::uint64_t>(status.st_size - left)))
      break;
    left -= static_cast<off_t>(size);
  }
  ::fsync(fd);
}

// The folder and the name of `path`; the name is empty for a path that ends in a slash.
std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::size_t digits_at(const std::string& text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// Whether `entry` is a name that the writers give a copy of the file `name`: NAME.tmp.PID,
// NAME.new.PID, or NAME.new.PID.tmp.PID (a replacement's own copy, of one process).
bool is_copy_name(const std::string& entry, const std::string& name) {
  if (name.empty() || entry.size() <= name.size() || entry.compare(0, name.size(), name) != 0)
    return false;
  const std::string rest = entry.substr(name.size());
  for (const char* kind : {".tmp.", ".new."}) {
    if (rest.compare(0, 5, kind) != 0) continue;
    const std::size_t pid = digits_at(rest, 5);
    if (pid == 0) return false;
    if (5 + pid == rest.size()) return true;
    const std::string inner = rest.substr(5 + pid);
    return kind[1] == 'n' && inner == ".tmp." + rest.substr(5, pid);
  }
  return false;
}

// A new file for a secret, with its lock held while it is being written: remove_stale_copies
// leaves a locked copy alone, since its writer is still at work.
int create_locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fd;
  retry_interrupted([&] { return ::flock(fd, LOCK_EX); });
  return fd;
}

// Writes `secret` and a line feed to the open file and flushes it; 0 or the errno value.
int write_secret(int fd, std::string_view secret) {
  if (!write_all(fd, secret.data(), secret.size()) || !write_all(fd, "\n", 1) || ::fsync(fd) != 0)
    return errno;
  return 0;
}

}  // namespace

void remove_stale_secret_copies(const std::string& path) noexcept {
  std::string name;
  std::vector<std::string> copies;
  FileDescriptor directory(-1);
  try {
    const auto parts = split_path(path);
    name = parts.second;
    if (name.empty()) return;
    directory.reset(::open(parts.first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int listed = directory.get() < 0 ? -1 : ::dup(directory.get());
    if (listed < 0) return;
    DIR* listing = ::fdopendir(listed);
    if (listing == nullptr) {
      ::close(listed);
      return;
    }
    try {
      while (const dirent* entry = ::readdir(listing))
        if (is_copy_name(entry->d_name, name)) copies.emplace_back(entry->d_name);
    } catch (...) {
      ::closedir(listing);
      throw;
    }
    ::closedir(listing);
  } catch (...) {
    return;  // out of memory: the copies wait for the next call
  }
  struct stat live {};
  const bool has_live = ::fstatat(directory.get(), name.c_str(), &live, AT_SYMLINK_NOFOLLOW) == 0;
  for (const std::string& copy : copies) {
    const FileDescriptor file(::openat(directory.get(), copy.c_str(),
                                       O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    // Only what a writer of ours makes: a regular file of this user that no one else may read.
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
      continue;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is at work
    // A copy linked to the file itself (a writer killed between its link and its unlink), or
    // to another name, holds bytes that name still needs: only the copy's name goes.
    if (status.st_nlink == 1 && !(has_live && same_file(status, live)))
      overwrite_with_zeros(file.get());
    struct stat now {};
    if (::fstatat(directory.get(), copy.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(now, status))
      ::unlinkat(directory.get(), copy.c_str(), 0);
  }
}

void write_secret_file(const std::string& path, std::string_view secret) {
  remove_stale_secret_copies(path);
  // Written under a temporary name and linked into place: the final name appears only whole,
  // and link refuses an existing file.
  const std::string temporary = path + ".tmp." + std::to_string(::getpid());
  FileDescriptor file(create_locked(temporary));
  if (file.get() < 0) throw FileError(path, errno);
  int error = write_secret(file.get(), secret);
  if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0) error = errno;
  ::unlink(temporary.c_str());
  const int closed = file.close();
  if (closed != 0 && error == 0) error = closed;
  if (error != 0) throw FileError(path, error);
}

void replace_secret_file(const std::string& path, std::string_view secret) {
  remove_stale_secret_copies(path);
  // The old file stays open across the rename, so that its bytes can be overwritten with zeros
  // once the new one is in place: a rename alone leaves them on the disk until reused.
  FileDescriptor old(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (old.get() < 0 && errno == ELOOP) refuse_link(path);
  const std::string temporary = path + ".new." + std::to_string(::getpid());
  FileDescriptor file(create_locked(temporary));
  if (file.get() < 0) throw FileError(path, errno);
  int error = write_secret(file.get(), secret);
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  const int closed = file.close();
  if (closed != 0 && error == 0) error = closed;
  if (error != 0) throw FileError(path, error);
  overwrite_with_zeros(old.get());
}

void remove_secret_file(const std::string& path) noexcept {
  const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  overwrite_with_zeros(file.get());
  ::unlink(path.c_str());
}

Text read_secret_file(const std::string& path, std::size_t largest) {
  remove_stale_secret_copies(path);
  FileDescriptor file(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (file.get() < 0 && errno == ELOOP) refuse_link(path);
  if (file.get() < 0) throw FileError(path, errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw FileError(path, errno);
  if (!S_ISREG(status.st_mode)) throw FileError(path, "not a regular file");
  if ((status.st_mode & 077) != 0) {
    throw FileError(path, "others may read or change it (mode " + mode_text(status.st_mode) +
                              "); a secret file must have mode 0600: chmod 600 " + path);
  }
  Text text;
  std::array<char, 256> buffer{};
  field::WipedOnExit<std::array<char, 256>> wiped(buffer);
  while (true) {
    const long got = read_some(file.get(), buffer.data(), buffer.size());
    if (got < 0) throw FileError(path, errno);
    if (got == 0) break;
    // A secret line is short; a long file is no secret file.
    if (text.size() + static_cast<std::size_t>(got) > largest)
      throw FileError(path, "larger than a secret file can be");
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  // The timing check takes every byte of a secret file for a secret: its readers may look at
  // what the file's layout makes public (where its lines end, an item's name), and no more.
  ct::classify(text.data(), text.size());
  return text;
}

bool lies_in_folder(const std::string& path, const std::string& folder) {
  struct stat target {};
  if (::stat(folder.c_str(), &target) != 0) throw FileError(folder, errno);
  const std::string holder = split_path(path).first;
  FileDescriptor at(::open(holder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.get() < 0) throw FileError(holder, errno);
  struct stat here {};
  if (::fstat(at.get(), &here) != 0) throw FileError(holder, errno);
  // Up through "..", which leads out of the real directory whatever path led into it.
  for (int depth = 0; depth < 4096; ++depth) {
    if (same_file(here, target)) return true;
    FileDescriptor up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (up.get() < 0 || ::fstat(up.get(), &above) != 0) throw FileError(holder, errno);
    if (same_file(above, here)) return false;  // the root
    at.reset(up.release());
    here = above;
  }
  return false;
}

}  // namespace ectally
