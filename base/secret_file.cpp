#include "base/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/wipe.h"

namespace ectally {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::string mode_text(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// A regular file's bytes, overwritten in place: the name going leaves them on the disk.
void overwrite_with_zeros(int fd) noexcept {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const std::array<char, 256> zeros{};
  for (off_t left = status.st_size; left > 0;) {
    const auto size = static_cast<std::size_t>(std::min<off_t>(left, 256));
    if (::pwrite(fd, zeros.data(), size, status.st_size - left) != static_cast<ssize_t>(size))
      break;
    left -= static_cast<off_t>(size);
  }
  ::fsync(fd);
}

}  // namespace

void write_secret_file(const std::string& path, std::string_view secret) {
  // Written under a temporary name and linked into place: the final name appears only whole,
  // and link refuses an existing file.
  const std::string temporary = path + ".tmp." + std::to_string(::getpid());
  Descriptor file(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (file.get() < 0) throw FileError(path, errno);
  int error = 0;
  if (!write_all(file.get(), secret.data(), secret.size()) || !write_all(file.get(), "\n", 1) ||
      ::fsync(file.get()) != 0)
    error = errno;
  if (::close(file.release()) != 0 && error == 0) error = errno;
  if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0) error = errno;
  ::unlink(temporary.c_str());
  if (error != 0) throw FileError(path, error);
}

void replace_secret_file(const std::string& path, std::string_view secret) {
  const std::string temporary = path + ".new." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  write_secret_file(temporary, secret);
  // The old file stays open across the rename, so that its bytes can be overwritten with zeros
  // once the new one is in place: a rename alone leaves them on the disk until reused.
  Descriptor old(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw FileError(path, error);
  }
  overwrite_with_zeros(old.get());
}

void remove_secret_file(const std::string& path) noexcept {
  const Descriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  overwrite_with_zeros(file.get());
  ::unlink(path.c_str());
}

Text read_secret_file(const std::string& path, std::size_t largest) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(path, errno);
    if (got == 0) break;
    // A secret line is short; a long file is no secret file.
    if (text.size() + static_cast<std::size_t>(got) > largest)
      throw FileError(path, "larger than a secret file can be");
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace ectally
