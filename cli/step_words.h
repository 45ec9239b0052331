#pragma once
// What the election's command words share: their arguments (positional ones and "--name
// VALUE" options), their help, and how a step's outcome becomes a message and an exit status.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ectally_safe.h"

namespace ectally::cli {

constexpr int kStepDone = 0;
constexpr int kWrongWords = 1;    // a wrong command line: what is wrong, then the hint
constexpr int kStepRefused = 2;   // the step was refused or failed: one line saying why
constexpr int kOutputFailed = 3;  // the result could not be written

struct Words {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  bool help = false;
};

// Reads argv[first..argc): "--help" or "-h" anywhere asks for help; each of `with_value` takes
// the next argument as its value; another word beginning with "--" is refused. Returns nothing
// after saying what is wrong on standard error.
std::optional<Words> read_words(int argc, char** argv, int first,
                                const std::vector<std::string>& with_value);

// Checks the number of positional words; says what is wrong otherwise.
bool expect_positional(const Words& words, std::size_t count, const char* usage);

// A whole number from 1 to `most` in plain decimal, or nothing after saying what is wrong,
// naming `what`.
std::optional<std::int32_t> whole_number(const std::string& text, const char* what,
                                         std::int32_t most);

// Writes the usage text to standard output: kStepDone, or kOutputFailed.
int print_usage(const char* text);

// "ectally: MESSAGE" and the hint on standard error; returns kWrongWords.
int wrong(const std::string& message);
// "ectally: MESSAGE" on standard error; returns kStepRefused.
int refused(const std::string& message);
// kStepDone when status is ECTALLY_OK, otherwise the error's message and kStepRefused.
int outcome(ectally_status status, const ectally_error& error);

// Writes `text` to standard output; false when it could not be written.
bool print(const std::string& text);

}  // namespace ectally::cli
