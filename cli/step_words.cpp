/*
 * Sorts a command's words into positional arguments, valued options and flags, and turns the
 * outcome of a step into output and an exit status. A command passes argv to read_words, checks
 * the number of positional words and the numbers among them, runs its step, and ends through
 * outcome or print. What is wrong with a command line is written to standard error where it is
 * found, so a caller handed nothing or false by read_words, expect_positional or whole_number only
 * has to return its status.
 */
#include "cli/step_words.h"

#include <algorithm>
#include <cstdio>

#include "base/printable.h"
#include "cli/usage.h"

namespace ectally::cli {

bool Words::has_flag(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<Words> read_words(int argc, char** argv, int first,
                                const std::vector<std::string>& with_value,
                                const std::vector<std::string>& without_value) {
  Words words;
  for (int i = first; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      words.help = true;
      continue;
    }
    if (word.rfind("--", 0) != 0 || word == "--") {
      words.positional.push_back(word);
      continue;
    }
    // A flag given twice is kept once.
    if (std::find(without_value.begin(), without_value.end(), word) != without_value.end()) {
      if (!words.has_flag(word)) words.flags.push_back(word);
      continue;
    }
    bool known = false;
    for (const std::string& option : with_value) known = known || option == word;
    if (!known) {
      std::fprintf(stderr, "ectally: %s: no such option here\n", printable_input(word).c_str());
      print_hint();
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "ectally: %s needs a value after it\n", printable_input(word).c_str());
      print_hint();
      return std::nullopt;
    }
    // The next argument is taken as it stands, even one beginning with "--", and ++i keeps the
    // loop from reading it again. An option given twice keeps its last value.
    words.options[word] = argv[++i];
  }
  return words;
}

bool expect_positional(const Words& words, std::size_t count, const char* usage) {
  if (words.positional.size() == count) return true;
  std::fprintf(stderr, "ectally: %zu argument%s given, %zu expected: %s\n", words.positional.size(),
               words.positional.size() == 1 ? "" : "s", count, usage);
  print_hint();
  return false;
}

std::optional<std::uint64_t> plain_decimal(const std::string& text, std::size_t most_digits) {
  // The empty test comes first because text[0] is read after it. "0" passes, "07" does not.
  if (text.empty() || text.size() > most_digits || (text.size() > 1 && text[0] == '0'))
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<std::int32_t> whole_number(const std::string& text, const char* what,
                                         std::int32_t most) {
  // Ten digits are enough for the largest 32-bit value, 2147483647. The comparison is made in 64
  // bits, so "4294967297" is refused instead of wrapping round to 1. `most` must be positive,
  // since a negative one would become a huge unsigned limit.
  const std::optional<std::uint64_t> value = plain_decimal(text, 10);
  if (!value || *value < 1 || *value > static_cast<std::uint64_t>(most)) {
    std::fprintf(stderr, "ectally: %s \"%s\": not a whole number from 1 to %d\n", what,
                 printable_input(std::string_view(text).substr(0, 40)).c_str(),
                 static_cast<int>(most));
    print_hint();
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*value);
}

bool print(const std::string& text) {
  // fwrite may only fill the buffer; flushing here makes a failed write show in the result.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

int print_usage(const char* text) { return print(text) ? kStepDone : kOutputFailed; }

std::string StepsHelp::word_usage() const {
  std::string text = head;
  for (std::size_t i = 0; i < step_count; ++i) {
    const StepHelp& step = steps[i];
    text += std::string("  ") + step.synopsis + "\n";
    const std::string about = step.about;
    for (std::size_t start = 0; start < about.size();) {
      // On the last line find gives npos, which min cuts to the size. For "ab\ncd" the pieces are
      // 0 to 2 and 3 to 5; start then becomes 6 and the loop ends.
      const std::size_t end = std::min(about.find('\n', start), about.size());
      text += "      " + about.substr(start, end - start) + "\n";
      start = end + 1;
    }
  }
  return text + "\n" + foot;
}

int StepsHelp::print(const Words& words) const {
  if (!words.positional.empty())
    for (std::size_t i = 0; i < step_count; ++i)
      if (words.positional[0] == steps[i].name)
        return print_usage(
            (std::string("usage: ") + steps[i].synopsis + "\n\n" + steps[i].about + "\n\n" + foot)
                .c_str());
  return print_usage(word_usage().c_str());
}

int wrong(const std::string& message) {
  std::fprintf(stderr, "ectally: %s\n", printable_input(message).c_str());
  print_hint();
  return kWrongWords;
}

int refused(const std::string& message) {
  std::fprintf(stderr, "ectally: %s\n", printable_input(message).c_str());
  return kStepRefused;
}

int outcome(ectally_status status, const ectally_error& error) {
  if (status == ECTALLY_OK) return kStepDone;
  return refused(error.message);
}

}  // namespace ectally::cli
