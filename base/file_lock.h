#pragma once
// An exclusive lock on an open file (flock), held while the lock lives: writers of one file
// in several processes take turns. The lock goes with the process, so a writer killed while
// holding it blocks no one.

#include <string>

#include "base/posix_io.h"

namespace ectally {

class FileLock {
 public:
  // Opens `name` in the folder `folder_fd` for reading and appending and waits for the lock;
  // throws FileError.
  FileLock(int folder_fd, const std::string& name);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() = default;  // closing the file releases the lock
  int fd() const { return fd_.get(); }

 private:
  FileDescriptor fd_;
};

// Waits for a shared lock on the open file `fd`: readers hold it together, never while a
// FileLock is held. Closing `fd` releases it. False, and no lock, when the file system keeps
// no locks.
bool lock_shared(int fd);

}  // namespace ectally
