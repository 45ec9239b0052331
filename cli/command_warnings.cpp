/*
 * Words the command line's complaints about its arguments. The warn_of_ functions each test one
 * input and write to standard error only when something looks odd; they return nothing, so the
 * caller carries on with the value it has. wrong_command_line_problem prints nothing and hands its
 * sentence back.
 */
#include "cli/command_warnings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "base/printable.h"

namespace ectally {
namespace {

void warn(const std::string& text) { std::fprintf(stderr, "ectally: warning: %s\n", text.c_str()); }

// Whether `text` is an optional "-" and decimal digits, and its value then, saturated just
// past the range of an int64.
bool plain_decimal(const char* text, long long& value) {
  const bool negative = *text == '-';
  if (negative) ++text;
  // Refuses "" and a lone "-". On every false return `value` is left unset.
  if (*text == '\0') return false;
  unsigned long long magnitude = 0;
  constexpr unsigned long long kBeyond = 1ULL << 62;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    magnitude = magnitude * 10 + static_cast<unsigned long long>(*text - '0');
    if (magnitude > kBeyond) magnitude = kBeyond;
  }
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

struct Arity {
  const char* word;
  int arguments;
  const char* option;      // an option that changes the count, or nullptr
  int arguments_after_it;  // arguments after the option
};

// `option` counts only as the first argument after the word, and its own count leaves the option
// itself out.
constexpr Arity kArities[] = {
    {"param", 1, nullptr, 0},   {"combpk", 2, nullptr, 0}, {"addec", 2, "--threads", 4},
    {"tally", 4, "--bound", 5}, {"verify", 1, nullptr, 0}, {"--help", 0, nullptr, 0},
    {"-h", 0, nullptr, 0},      {"help", 0, nullptr, 0},   {"--version", 0, nullptr, 0},
};

// "2200 tokens are not", "1 token is not".
std::string counted(std::uint64_t tokens) {
  return std::to_string(tokens) + (tokens == 1 ? " token is not" : " tokens are not");
}

std::string arguments(int count) {
  return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

}  // namespace

// Both bounds are inclusive: with 1 to 10, "10" passes silently and "11" is reported as outside.
// `read_as` is the value the caller uses, shown so that the user sees what became of the text.
void warn_of_number(const char* what, const char* text, long long lowest, long long highest,
                    std::int32_t read_as) {
  long long value = 0;
  const std::string named = std::string(what) + " '" + printable_input(text) + "'";
  const std::string read = "; read as " + std::to_string(read_as);
  if (!plain_decimal(text, value)) {
    warn(named + " is not a decimal number" + read);
  } else if (value < lowest || value > highest) {
    warn(named + " is outside " + std::to_string(lowest) + " to " + std::to_string(highest) + read);
  }
}

void warn_of_file_name(const char* name, const char* text) {
  struct stat status;
  // "-", "@..." and empty text are left out before the file system is asked.
  if (std::strcmp(text, "-") == 0 || text[0] == '@' || text[0] == '\0') return;
  // Anything that exists at this path counts, a folder too; a failed stat means no warning.
  if (::stat(text, &status) != 0) return;
  const std::string shown = printable_input(text);
  warn(std::string(name) + ": '" + shown + "' names a file but is read as the text itself; '@" +
       shown + "' reads the file");
}

void warn_of_shape(const TextShape& shape, const TokenCensus& census) {
  const std::uint64_t tokens = census.tokens();
  const std::string name = std::string(shape.name) + ": ";
  // Must return here: 0 is a multiple of every size, so empty text would pass the `many` test
  // below.
  if (tokens == 0) {
    warn(name + "the text is empty");
    return;
  }
  // A shape with `tokens` 0 has no fixed size to test. With 10 tokens each and `many` set, 30
  // tokens pass and 25 are reported; without `many` only exactly 10 pass.
  if (shape.tokens != 0) {
    if (shape.many && tokens % shape.tokens != 0) {
      warn(name + counted(tokens) + " a whole number of " + shape.artifact + " (" +
           std::to_string(shape.tokens) + " tokens each)");
    } else if (!shape.many && tokens != shape.tokens) {
      warn(name + counted(tokens) + " " + shape.artifact + " (" + std::to_string(shape.tokens) +
           " tokens)");
    }
  }
  // Tested whatever the size check said, so one text can get both warnings. Zero stands for no
  // stray parity.
  if (census.stray_parity() != 0) {
    warn(name + "token " + std::to_string(census.stray_parity()) + " (\"" +
         printable_input(census.stray_parity_opening()) +
         (census.stray_parity_longer() ? "\"...)" : "\")") +
         " stands where a parity belongs and is neither 0 nor 1");
  }
}

// Does not test whether the count is wrong, so it is meant for a command line already refused:
// "tally" with four arguments would still read "takes 4 arguments, 4 given".
std::string wrong_command_line_problem(int argc, char** argv) {
  if (argc < 2) return "no command given";
  const char* word = argv[1];
  const int given = argc - 2;
  for (const Arity& arity : kArities) {
    if (std::strcmp(word, arity.word) != 0) continue;
    // `given` must be at least 1 before argv[2] is compared. For "tally --bound 5 x", `given` is 3
    // and the sentence says "takes 5 arguments, 2 given".
    if (arity.option != nullptr && given >= 1 && std::strcmp(argv[2], arity.option) == 0) {
      return std::string(word) + " " + arity.option + " takes " +
             arguments(arity.arguments_after_it) + ", " + std::to_string(given - 1) + " given";
    }
    return std::string(word) + " takes " + arguments(arity.arguments) + ", " +
           std::to_string(given) + " given";
  }
  for (const char* secret_step : {"keygen", "enc", "dec"}) {
    if (std::strcmp(word, secret_step) == 0) {
      return std::string(word) +
             " handles secrets or a voter's choice: only the library offers it, not the command "
             "line";
    }
  }
  // Only here is the word free text from the user, hence printable_input; above, it equals a known
  // word.
  return "unknown command '" + printable_input(word) + "'";
}

}  // namespace ectally
