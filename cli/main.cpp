// The command line: the four operations on public data, the verifier of an election record,
// and the help and version words. The
// argument count chooses first, the command word second; a command line that fits none ends
// with status 1, a line saying what is wrong and a one-line hint on standard error, and no
// output. Inputs that cannot be what the user meant (see cli/command_warnings.h) are warned of
// on standard error; the results stay as they are. A text argument that is
// exactly "-" is read from standard input, one of the form "@FILE" from that file, each as a
// stream, so an election's ballots need not fit in one argument.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "api/error_stop.h"
#include "base/posix_io.h"
#include "cli/audit_command.h"
#include "cli/ballot_box_command.h"
#include "cli/board_command.h"
#include "cli/bound_warning.h"
#include "cli/command_warnings.h"
#include "cli/credentials_command.h"
#include "cli/election_command.h"
#include "cli/manifest_command.h"
#include "cli/standard_streams.h"
#include "cli/text_sources.h"
#include "cli/trustee_command.h"
#include "cli/usage.h"
#include "cli/verify_command.h"
#include "cli/vote_command.h"
#include "election/operations.h"
#include "election/small_log.h"

namespace {

constexpr int kWrongCommandLine = 1;
constexpr int kOutputFailed = 3;  // the result could not be written: a full disk, a closed pipe

// strtol in base 10 with its clamping, then the low 32 bits as a signed value.
std::int32_t to_number(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long>(value)));
}

bool is_help_word(const char* word) {
  return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
         std::strcmp(word, "help") == 0;
}

std::nullopt_t wrong_command_line(int argc, char** argv) {
  // The explanation is a courtesy: without memory for it, the hint and the status still say it.
  try {
    std::fprintf(stderr, "ectally: %s\n", ectally::wrong_command_line_problem(argc, argv).c_str());
  } catch (const std::bad_alloc&) {
  }
  ectally::print_hint();
  return std::nullopt;
}

constexpr long long kLowestOptionCount = 1;
constexpr long long kHighestOptionCount = INT32_MAX;

// The option count argument, warned of when it is no plain decimal from 1 up.
std::int32_t option_count(const char* text) {
  const std::int32_t options = to_number(text);
  ectally::warn_of_number("option count", text, kLowestOptionCount, kHighestOptionCount, options);
  return options;
}

// The text arguments `texts` named `names`, warned of when one names a file without the "@".
void warn_of_file_names(char** texts, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) ectally::warn_of_file_name(names[i], texts[i]);
}

// "5-option ballots" and the like; an option count below 1 gives no shape to check.
std::uint64_t tokens_per_option(std::int32_t options, std::uint64_t per_option) {
  return options < 1 ? 0 : static_cast<std::uint64_t>(options) * per_option;
}

std::string of_options(std::int32_t options, const char* what) {
  return std::to_string(options) + "-option " + what;
}

// Made where it is checked, inside the call's boundary: a static string would be allocated
// before main, where a failing allocation ends the program with no "Out of space" report.
ectally::TextShape params_shape() { return {"params", "a parameter string", 4, false}; }

// A search bound given on the command line: decimal digits only, from 1 to the largest bound.
std::optional<std::uint64_t> to_search_bound(const char* text) {
  std::uint64_t bound = 0;
  if (*text == '\0') return std::nullopt;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return std::nullopt;
    bound = bound * 10 + static_cast<std::uint64_t>(*text - '0');
    if (bound > ectally::SmallLogSearch::kMaxBound) return std::nullopt;
  }
  if (bound == 0) return std::nullopt;
  return bound;
}

std::optional<unsigned> to_thread_count(const char* text) {
  unsigned count = 0;
  if (*text == '\0') return std::nullopt;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return std::nullopt;
    count = count * 10 + static_cast<unsigned>(*text - '0');
    if (count > ectally::kMostAddecThreads) return std::nullopt;
  }
  if (count == 0) return std::nullopt;
  return count;
}

// addec over the text BALLOTS and the option count after it, on `threads` threads (0: as many
// as the processors this process may run on).
std::optional<ectally::Text> addec(ectally::TextArguments& texts, char** arguments,
                                   unsigned threads) {
  static const char* const kNames[] = {"ballots"};
  if (!texts.open(arguments, 1)) return std::nullopt;
  return ectally::at_boundary("addec", [&] {
    const std::int32_t options = option_count(arguments[1]);
    warn_of_file_names(arguments, kNames, 1);
    texts.start_reading(kNames);
    ectally::Text sums = ectally::addec(texts.source(0), options, threads);
    texts.finish_reading();
    ectally::warn_of_shape(
        {"ballots", of_options(options, "ballots"), tokens_per_option(options, 4), true},
        texts.census(0));
    return sums;
  });
}

// tally over the texts PARAMS AGGREGATE PARTIALS and the option count after them.
std::optional<ectally::Text> tally(ectally::TextArguments& texts, char** arguments,
                                   std::uint64_t search_bound) {
  static const char* const kNames[] = {"params", "aggregate", "partials"};
  if (!texts.open(arguments, 3)) return std::nullopt;
  return ectally::at_boundary("tally", [&] {
    const std::int32_t options = option_count(arguments[3]);
    warn_of_file_names(arguments, kNames, 3);
    texts.start_reading(kNames);
    ectally::Text counts = ectally::tally(texts[0], texts[1], texts[2], options, search_bound);
    texts.finish_reading();
    ectally::warn_of_shape(params_shape(), texts.census(0));
    ectally::warn_of_shape({"aggregate", "one " + of_options(options, "aggregate"),
                            tokens_per_option(options, 4), false},
                           texts.census(1));
    ectally::warn_of_shape({"partials", of_options(options, "partial decryptions"),
                            tokens_per_option(options, 2), true},
                           texts.census(2));
    ectally::warn_of_counts_at_bound(counts, search_bound);
    return counts;
  });
}

std::optional<ectally::Text> dispatch(int argc, char** argv) {
  if (argc < 2) return wrong_command_line(argc, argv);
  const char* word = argv[1];
  if (argc == 2 && is_help_word(word)) {
    return ectally::at_boundary("help", [] { return ectally::Text(ectally::usage_text()); });
  }
  if (argc == 2 && std::strcmp(word, "--version") == 0) {
    return ectally::at_boundary("version", [] { return ectally::Text(ectally::version_text()); });
  }
  ectally::TextArguments texts;
  if (argc == 3 && std::strcmp(word, "param") == 0) {
    const std::int32_t seed_input = to_number(argv[2]);
    return ectally::at_boundary("param", [&] {
      ectally::warn_of_number("number", argv[2], INT32_MIN, INT32_MAX, seed_input);
      return ectally::param(seed_input);
    });
  }
  if (argc == 4 && std::strcmp(word, "combpk") == 0) {
    static const char* const kNames[] = {"params", "public_lines"};
    if (!texts.open(argv + 2, 2)) return std::nullopt;
    // A malformed token is named after the report, as the safe calls name it.
    return ectally::at_boundary(
        "combpk",
        [&] {
          warn_of_file_names(argv + 2, kNames, 2);
          texts.start_reading(kNames);
          ectally::Text joint_key = ectally::combpk(texts[0], texts[1]);
          texts.finish_reading();
          ectally::warn_of_shape(params_shape(), texts.census(0));
          ectally::warn_of_shape({"public_lines", "public lines", 6, true}, texts.census(1));
          return joint_key;
        },
        true);
  }
  if (argc == 4 && std::strcmp(word, "addec") == 0) return addec(texts, argv + 2, 0);
  if (argc == 6 && std::strcmp(word, "addec") == 0 && std::strcmp(argv[2], "--threads") == 0) {
    const std::optional<unsigned> threads = to_thread_count(argv[3]);
    if (!threads) {
      std::fprintf(stderr, "ectally: the thread count must be a whole number from 1 to %u\n",
                   ectally::kMostAddecThreads);
      return std::nullopt;
    }
    return addec(texts, argv + 4, *threads);
  }
  if (argc == 6 && std::strcmp(word, "tally") == 0) {
    return tally(texts, argv + 2, ectally::kSearchBound);
  }
  if (argc == 8 && std::strcmp(word, "tally") == 0 && std::strcmp(argv[2], "--bound") == 0) {
    const std::optional<std::uint64_t> bound = to_search_bound(argv[3]);
    if (!bound) {
      std::fprintf(stderr, "ectally: the search bound must be a whole number from 1 to %llu\n",
                   static_cast<unsigned long long>(ectally::SmallLogSearch::kMaxBound));
      return std::nullopt;
    }
    return tally(texts, argv + 4, *bound);
  }
  return wrong_command_line(argc, argv);
}

// Writes the whole result to standard output; false when any of it could not be written.
bool write_result(const ectally::Text& result) {
  return ectally::write_all(STDOUT_FILENO, result.data(), result.size());
}

// The routine a report of exhausted memory names when it comes from reading the command line
// itself (its warnings are written on the heap): the command's, as its own call would name it.
const char* routine_of(int argc, char** argv) {
  for (const char* command : {"param", "combpk", "addec", "tally"})
    if (argc > 1 && std::strcmp(argv[1], command) == 0) return command;
  return "ectally";
}

}  // namespace

int main(int argc, char** argv) {
  ectally::hold_standard_descriptors();
  // A reader of the result that went away is a result that could not be written: status 3,
  // not death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // The verifier answers with a report and a verdict of its own, not a result text.
  if (argc == 3 && std::strcmp(argv[1], "verify") == 0) return ectally::verify_command(argv[2]);
  // The election's steps work on a record folder and say each outcome on a line of their own.
  if (argc >= 2) {
    const std::string word = argv[1];
    int (*step)(int, char**) = nullptr;
    if (word == "election") step = ectally::election_command;
    if (word == "trustee") step = ectally::trustee_command;
    if (word == "vote") step = ectally::vote_command;
    if (word == "ballot-box") step = ectally::ballot_box_command;
    if (word == "manifest") step = ectally::manifest_command;
    if (word == "board") step = ectally::board_command;
    if (word == "credentials") step = ectally::credentials_command;
    if (step != nullptr)
      return ectally::at_boundary(word.c_str(), [&] { return step(argc, argv); });
  }
  if (argc == 3 && std::strcmp(argv[1], "audit") == 0) return ectally::audit_command(argv[2]);
  const std::optional<ectally::Text> result =
      ectally::at_boundary(routine_of(argc, argv), [&] { return dispatch(argc, argv); });
  if (!result) return kWrongCommandLine;
  return write_result(*result) ? 0 : kOutputFailed;
}
