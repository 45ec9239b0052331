// The command line: the four operations on public data, the verifier of an election record,
// and the help and version words. The
// argument count chooses first, the command word second; a command line that fits none ends
// with status 1, a one-line hint on standard error and no output. A text argument that is
// exactly "-" is read from standard input, one of the form "@FILE" from that file, each as a
// stream, so an election's ballots need not fit in one argument.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "election/operations.h"
#include "front/bound_warning.h"
#include "front/error_stop.h"
#include "front/text_sources.h"
#include "front/usage.h"
#include "front/verify_command.h"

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

std::nullopt_t wrong_command_line() {
  ectally::print_hint();
  return std::nullopt;
}

std::optional<ectally::Text> dispatch(int argc, char** argv) {
  if (argc < 2) return wrong_command_line();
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
    return ectally::at_boundary("param", [&] { return ectally::param(seed_input); });
  }
  if (argc == 4 && std::strcmp(word, "combpk") == 0) {
    if (!texts.open(argv + 2, 2)) return std::nullopt;
    return ectally::at_boundary("combpk", [&] {
      texts.start_reading();
      return ectally::combpk(texts[0], texts[1]);
    });
  }
  if (argc == 4 && std::strcmp(word, "addec") == 0) {
    if (!texts.open(argv + 2, 1)) return std::nullopt;
    const std::int32_t options = to_number(argv[3]);
    return ectally::at_boundary("addec", [&] {
      texts.start_reading();
      return ectally::addec(texts[0], options);
    });
  }
  if (argc == 6 && std::strcmp(word, "tally") == 0) {
    if (!texts.open(argv + 2, 3)) return std::nullopt;
    const std::int32_t options = to_number(argv[5]);
    return ectally::at_boundary("tally", [&] {
      texts.start_reading();
      ectally::Text counts = ectally::tally(texts[0], texts[1], texts[2], options);
      ectally::warn_of_counts_at_bound(counts);
      return counts;
    });
  }
  return wrong_command_line();
}

// Writes the whole result to standard output; false when any of it could not be written.
bool write_result(const ectally::Text& result) {
  const char* text = result.data();
  std::size_t left = result.size();
  while (left > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, text, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text += put;
    left -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of the result that went away is a result that could not be written: status 3,
  // not death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // The verifier answers with a report and a verdict of its own, not a result text.
  if (argc == 3 && std::strcmp(argv[1], "verify") == 0) return ectally::verify_command(argv[2]);
  const std::optional<ectally::Text> result = dispatch(argc, argv);
  if (!result) return kWrongCommandLine;
  return write_result(*result) ? 0 : kOutputFailed;
}
