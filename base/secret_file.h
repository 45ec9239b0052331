#pragma once
// Files that hold a secret outside the record: created with mode 0600 and never over an
// existing file, read only when no one else may read them (as ssh reads its keys), and every
// buffer that held their bytes wiped. A secret file is named by its own path, never through a
// symbolic link: a step that replaces the file would replace the link and leave what it names
// with the old secret.
//
// A file FILE is written as FILE.tmp.PID and replaced through FILE.new.PID; a process killed
// between leaves that copy behind, and every call on FILE then overwrites and removes the
// copies of FILE of any process that is gone (regular files of this user, mode 0600, not
// linked: what else lies beside FILE is left alone).

#include <cstddef>
#include <string>
#include <string_view>

#include "base/text.h"

namespace ectally {

// Writes `secret` and a line feed to the new file `path`, whole or not at all; an existing
// file is never overwritten (FileError, EEXIST).
void write_secret_file(const std::string& path, std::string_view secret);

// Replaces the secret file `path` by one holding `secret` and a line feed, whole or not at
// all, with mode 0600; the old file's bytes are overwritten with zeros before it goes. A path
// that is a symbolic link is refused (FileError), the link and what it names left as they are.
void replace_secret_file(const std::string& path, std::string_view secret);

// Overwrites the secret file `path` with zeros and removes it; for a secret that was kept but
// never put to use. Does nothing when there is no such file.
void remove_secret_file(const std::string& path) noexcept;

// The file's bytes. Refused (FileError) when it is a symbolic link or not a regular file, when
// its group or others may read or write it, or when it is larger than `largest` bytes.
Text read_secret_file(const std::string& path, std::size_t largest = 4096);

// Overwrites with zeros and removes the copies of the secret file `path` that a killed writer
// left behind; called by each of the calls above before it touches `path`.
void remove_stale_secret_copies(const std::string& path) noexcept;

// Whether the folder that holds the file `path` is `folder` or lies anywhere beneath it, the
// folders compared as directories (device and inode), whatever links lead to them. FileError
// when the folder of `path` or `folder` cannot be opened.
bool lies_in_folder(const std::string& path, const std::string& folder);

}  // namespace ectally
