/*
 * Takes whole-file flock locks, exclusive through FileLock and shared through lock_shared.
 */
#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/atomic_file.h"

namespace ectally {

// Without O_CREAT the file must already exist. If locking fails, the throw still closes the opened
// descriptor.
FileLock::FileLock(int folder_fd, const std::string& name)
    : fd_(::openat(folder_fd, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW)) {
  if (!fd_.is_open()) throw FileError(name, errno);
  if (retry_interrupted([&] { return ::flock(fd(), LOCK_EX); }) != 0) throw FileError(name, errno);
}

bool lock_shared(int fd) {
  return retry_interrupted([&] { return ::flock(fd, LOCK_SH); }) == 0;
}

}  // namespace ectally
