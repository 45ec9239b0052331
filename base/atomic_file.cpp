/*
 * Replaces or creates files in an open folder through a temporary file and a rename, and clears
 * away temporaries left behind. File calls go through the folder's descriptor, so they keep to the
 * same folder even if its path is renamed meanwhile. A process that cleans up takes the folder's
 * lock first, then removes the stale temporaries, since a running writer's temporary looks just
 * like a stale one.
 */
#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace ectally {
namespace {

// A temporary name of this process that no other writer uses at the same time.
std::string temporary_name(const std::string& name) {
  // The process id separates processes and the counter separates calls within one: "key" may
  // become ".key.tmp.4711.0", then ".key.tmp.4711.1". is_temporary_name must keep matching this
  // pattern.
  static std::atomic<unsigned long> counter{0};
  return "." + name + ".tmp." + std::to_string(::getpid()) + "." +
         std::to_string(counter.fetch_add(1));
}

}  // namespace

FileError::FileError(const std::string& name, int error)
    : std::runtime_error(name + ": " + std::strerror(error)), error_(error) {}

FileError::FileError(const std::string& name, const std::string& problem)
    : std::runtime_error(name + ": " + problem), error_(0) {}

Folder::Folder(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path_(path) {
  if (!fd_.is_open()) throw FileError(path, errno);
}

// A symbolic link counts as there even when its target is missing, because the link itself is
// examined.
bool Folder::has(const std::string& name) const {
  struct stat status {};
  return ::fstatat(fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void Folder::sync() const {
  // EINVAL is let pass because some file systems cannot flush a folder.
  if (::fsync(fd()) != 0 && errno != EINVAL) throw FileError(path_, errno);
}

void Folder::remove(const std::string& name) const {
  if (::unlinkat(fd(), name.c_str(), 0) != 0) {
    if (errno == ENOENT) return;
    throw FileError(path_ + "/" + name, errno);
  }
  sync();
}

void Folder::lock() const {
  if (retry_interrupted([&] { return ::flock(fd(), LOCK_EX); }) != 0) throw FileError(path_, errno);
}

bool is_temporary_name(const std::string& name) {
  return name.size() > 1 && name[0] == '.' && name.find(".tmp.") != std::string::npos;
}

void Folder::remove_stale_temporaries() const {
  // The copy of the descriptor shares the folder's lock: it must be closed however the listing
  // ends, or the lock stays held by this process.
  FileDescriptor copy(::dup(fd()));
  if (!copy.is_open()) throw FileError(path_, errno);
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(copy.get()), ::closedir);
  if (!listing) {
    const int error = errno;
    if (error == ENOMEM) throw std::bad_alloc();
    throw FileError(path_, error);
  }
  copy.release();  // the listing closes it now
  // The copy shares the folder's reading offset: start from the first entry.
  ::rewinddir(listing.get());
  // Names are copied and removed only after the listing is closed, because readdir may reuse its
  // entry and deleting during a listing can affect what it returns.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing.get()))
    if (is_temporary_name(entry->d_name)) stale.emplace_back(entry->d_name);
  listing.reset();
  for (const std::string& name : stale) ::unlinkat(fd(), name.c_str(), 0);
}

void write_atomically(const Folder& folder, const std::string& name, std::string_view text,
                      Existing existing) {
  const std::string temporary = temporary_name(name);
  FileDescriptor file(::openat(folder.fd(), temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!file.is_open()) throw FileError(name, errno);
  int error = 0;
  // fsync runs only after a complete write, and it must come before the rename, or a crash could
  // leave the final name on unwritten data.
  if (!write_all(file.get(), text.data(), text.size()) || ::fsync(file.get()) != 0) error = errno;
  const int closed = file.close();
  // A failed close counts as a failed write, but an earlier error is kept as the cause.
  if (closed != 0 && error == 0) error = closed;
  if (error == 0) {
    // RENAME_NOREPLACE makes the existence test and the rename one step, so no other writer can
    // slip a file in between.
    const int renamed = existing == Existing::kReplace
                            ? ::renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str())
                            : ::renameat2(folder.fd(), temporary.c_str(), folder.fd(), name.c_str(),
                                          RENAME_NOREPLACE);
    if (renamed != 0) error = errno;
  }
  if (error != 0) {
    ::unlinkat(folder.fd(), temporary.c_str(), 0);
    throw FileError(name, error);
  }
  // Makes the rename itself lasting. If this throws, the new file is already in place under its
  // name.
  folder.sync();
}

}  // namespace ectally
