#pragma once
// Files that hold a secret outside the record: created with mode 0600 and never over an
// existing file, read only when no one else may read them (as ssh reads its keys), and every
// buffer that held their bytes wiped.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/text.h"

namespace ectally {

// Writes `secret` and a line feed to the new file `path`, whole or not at all; an existing
// file is never overwritten (FileError, EEXIST).
void write_secret_file(const std::string& path, std::string_view secret);

// Replaces the secret file `path` by one holding `secret` and a line feed, whole or not at
// all, with mode 0600; the old file's bytes are overwritten with zeros before it goes.
void replace_secret_file(const std::string& path, std::string_view secret);

// Overwrites the secret file `path` with zeros and removes it; for a secret that was kept but
// never put to use. Does nothing when there is no such file.
void remove_secret_file(const std::string& path) noexcept;

// The file's bytes. Refused (FileError) when it is not a regular file, when its group or
// others may read or write it, or when it is larger than `largest` bytes.
Text read_secret_file(const std::string& path, std::size_t largest = 4096);

}  // namespace ectally
