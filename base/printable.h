#pragma once
// Bytes of an input as a message for a person shows them: a control byte or a byte that is
// not text would move the terminal's cursor, start an escape sequence or break the line, so
// each is written as \xNN instead.

#include <string>
#include <string_view>

namespace ectally {

// `text` with each control byte (below 0x20, DEL, and the C1 controls U+0080 to U+009F) and
// each byte that is not part of valid UTF-8 as \xNN; the rest, valid UTF-8 included, as it is.
// For what a user typed or named: arguments, file and folder names.
std::string printable_input(std::string_view text);

// `text` with every byte that is not printable ASCII, and every quote and backslash, as \xNN.
// For the texts of the record's artifacts, quoted in double quotes, whose form is ASCII.
std::string printable(std::string_view text);

}  // namespace ectally
