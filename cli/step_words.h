#pragma once
// What the election's command words share: their arguments (positional ones and "--name
// VALUE" options), their help, and how a step's outcome becomes a message and an exit status.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ectally_safe.h"
#include "steps/advice.h"

namespace ectally::cli {

// A person runs the steps: their advice names the commands to run, not the C calls.
inline constexpr steps::Context kPerson{steps::Advice::kCommands};

constexpr int kStepDone = 0;
constexpr int kWrongWords = 1;    // a wrong command line: what is wrong, then the hint
constexpr int kStepRefused = 2;   // the step was refused or failed: one line saying why
constexpr int kOutputFailed = 3;  // the result could not be written

struct Words {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  std::vector<std::string> flags;  // the options without a value that were given
  bool help = false;
  bool has_flag(const std::string& flag) const;
};

// Reads argv[first..argc): "--help" or "-h" anywhere asks for help; each of `with_value` takes
// the next argument as its value, each of `without_value` stands alone; another word beginning
// with "--" is refused. Returns nothing after saying what is wrong on standard error.
std::optional<Words> read_words(int argc, char** argv, int first,
                                const std::vector<std::string>& with_value,
                                const std::vector<std::string>& without_value = {});

// Checks the number of positional words; says what is wrong otherwise.
bool expect_positional(const Words& words, std::size_t count, const char* usage);

// Plain decimal: digits only, at most `most_digits` of them, no leading zero ("0" is one); its
// value, or nothing.
std::optional<std::uint64_t> plain_decimal(const std::string& text, std::size_t most_digits);

// A whole number from 1 to `most` in plain decimal, or nothing after saying what is wrong,
// naming `what`.
std::optional<std::int32_t> whole_number(const std::string& text, const char* what,
                                         std::int32_t most);

// Writes the usage text to standard output: kStepDone, or kOutputFailed.
int print_usage(const char* text);

// One step of a command word, for the help: its name, its synopsis, and what it does (lines
// without indentation).
struct StepHelp {
  const char* name;
  const char* synopsis;
  const char* about;
};

// A word of several steps: its help lists every step between `head` and `foot`, and each
// step's own help shows that step alone, with the same `foot`. Built at compile time: a help
// made at start-up would allocate before main, where running out of memory cannot be answered.
struct StepsHelp {
  const char* head;
  const StepHelp* steps;
  std::size_t step_count;
  const char* foot;

  std::string word_usage() const;
  // The help of the step `words` names first when it is one of `steps`, else the word's.
  int print(const Words& words) const;
};

// "ectally: MESSAGE" and the hint on standard error; returns kWrongWords. MESSAGE may quote
// what was typed or named as it is: its control bytes are shown escaped (base/printable.h).
int wrong(const std::string& message);
// "ectally: MESSAGE" on standard error, escaped as by wrong; returns kStepRefused.
int refused(const std::string& message);
// kStepDone when status is ECTALLY_OK, otherwise the error's message and kStepRefused.
int outcome(ectally_status status, const ectally_error& error);

// Writes `text` to standard output; false when it could not be written.
bool print(const std::string& text);

}  // namespace ectally::cli
