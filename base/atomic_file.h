#pragma once
// Files that are either there whole or not at all: each is written under a temporary name in
// its folder, flushed, renamed into place and the folder flushed, so a process killed at any
// moment leaves the old file (or none) or the new one, never a torn one.

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/posix_io.h"

namespace ectally {

// A file operation that failed: the message names the file and the system's reason.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& name, int error);
  FileError(const std::string& name, const std::string& problem);
  int error() const { return error_; }  // the errno value, 0 when the problem is not the system's

 private:
  int error_;
};

// An open folder, closed when it goes. Files are named relative to it.
class Folder {
 public:
  explicit Folder(const std::string& path);  // throws FileError
  Folder(Folder&& other) noexcept = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder& operator=(Folder&&) = delete;
  ~Folder() = default;
  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  bool has(const std::string& name) const;
  // Flushes the folder's entries (new names, renames) to the disk.
  void sync() const;
  // Removes the file `name` if it is there, and flushes the folder's entries.
  void remove(const std::string& name) const;
  // Waits for the exclusive lock on the folder, held until this Folder goes: writers of one
  // folder in several processes take turns. The lock goes with a process that is killed.
  void lock() const;
  // Removes the temporary files of writers that were stopped before they renamed them; only
  // to be called with the lock held, when no writer of this folder is running.
  void remove_stale_temporaries() const;

 private:
  FileDescriptor fd_;
  std::string path_;
};

enum class Existing { kReplace, kRefuse };

// Writes `text` as the file `name` in `folder`, whole or not at all. With Existing::kRefuse an
// existing file is left as it is and FileError (EEXIST) is thrown.
void write_atomically(const Folder& folder, const std::string& name, std::string_view text,
                      Existing existing);

// Whether `name` is a temporary name of write_atomically.
bool is_temporary_name(const std::string& name);

}  // namespace ectally
