/*
 * Takes flock locks, waiting until they are granted and retrying when a signal interrupts the
 * wait.
 */
#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/atomic_file.h"

namespace ectally {

FileLock::FileLock(int folder_fd, const std::string& name) : fd_(-1) {
  fd_ = ::openat(folder_fd, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) throw FileError(name, errno);
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Kept before close can change errno; the descriptor is closed here because a constructor that
    // throws never reaches its destructor.
    const int error = errno;
    ::close(fd_);
    throw FileError(name, error);
  }
}

FileLock::~FileLock() {
  // Closing the file releases the lock.
  ::close(fd_);
}

bool lock_shared(int fd) {
  while (::flock(fd, LOCK_SH) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace ectally
