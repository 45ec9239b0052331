#pragma once
// The files of an election record, read from one open folder: each artifact file is read once,
// whole, up to the largest size its artifact can have, and only when it is a regular file (a
// symbolic link to one is fine), so that a FIFO, a device or an endless file is refused by
// name before anything is read from it.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "base/posix_io.h"

namespace ectally::record {

// The record's folder itself cannot be opened: there is no record to judge.
class FolderError : public std::runtime_error {
 public:
  FolderError(const std::string& folder, int error);
  int error() const { return error_; }                   // the errno value
  const std::string& reason() const { return reason_; }  // strerror of it

 private:
  int error_;
  std::string reason_;
};

// The owner of an open descriptor, under the name the record's readers know it by.
using FileHandle = FileDescriptor;
using ectally::read_some;

// The one line of an artifact file, or what keeps it from being read.
struct ArtifactText {
  bool missing = false;  // there is no such file
  std::string line;      // without its line feed
  std::string problem;   // "" or "NAME: ..." / "NAME line N: ..."
  bool readable() const { return problem.empty(); }
};

class RecordFolder {
 public:
  explicit RecordFolder(const std::string& path);  // throws FolderError

  // The file `name` as one line: its text, then one line feed (which may be missing). Larger
  // than `largest` bytes, a second line, a CR before the line feed or an empty file is a
  // problem, and so is a file that cannot be opened or read, named with the system's reason.
  ArtifactText artifact(const std::string& name, std::size_t largest) const;

  // Whether there is anything named `name` in the folder (a broken symbolic link too).
  bool has(const std::string& name) const;

  // The file `name` opened for streaming, once it is known to be a regular file; otherwise
  // no handle and `problem` says why (and `missing` whether there is no such file).
  FileHandle open_regular(const std::string& name, std::string& problem,
                          bool* missing = nullptr) const;

 private:
  FileHandle folder_;
};

}  // namespace ectally::record
