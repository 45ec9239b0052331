#pragma once
// Files that hold a secret outside the record: created with mode 0600 and never over an
// existing file, read only when no one else may read them (as ssh reads its keys), and every
// buffer that held their bytes wiped.

#include <string>
#include <string_view>

#include "base/text.h"

namespace ectally {

// Writes `secret` and a line feed to the new file `path`, whole or not at all; an existing
// file is never overwritten (FileError, EEXIST).
void write_secret_file(const std::string& path, std::string_view secret);

// The file's bytes. Refused (FileError) when it is not a regular file or when its group or
// others may read or write it.
Text read_secret_file(const std::string& path);

}  // namespace ectally
