#pragma once
// The command line's warnings of inputs that cannot be what the user meant: each one line on
// standard error, "ectally: warning: ...". Results, statuses and standard output stay as they
// are; scripts read them.

#include <cstdint>
#include <string>

#include "cli/token_census.h"

namespace ectally {

// A number argument `text`, read as `read_as`, that is not a plain decimal (an optional "-"
// and digits) from `lowest` to `highest`. `what` names it: "option count".
void warn_of_number(const char* what, const char* text, long long lowest, long long highest,
                    std::int32_t read_as);

// A text argument that names an existing file but lacks the "@" that would read it.
void warn_of_file_name(const char* name, const char* text);

// What a text argument must hold: one artifact of `tokens` tokens, or any whole number of them.
struct TextShape {
  const char* name;      // "ballots"
  std::string artifact;  // "5-option ballots", "a parameter string"
  std::uint64_t tokens;
  bool many;
};

// An empty text, a token count that does not fit `shape`, and a token where a parity belongs
// that is none.
void warn_of_shape(const TextShape& shape, const TokenCensus& census);

// What is wrong with a command line that fits no command, without the line feed.
std::string wrong_command_line_problem(int argc, char** argv);

}  // namespace ectally
