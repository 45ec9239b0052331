// The command line: the four operations on public data. The argument count chooses first, the
// command word second; a command line that fits none ends with status 1 and no output. A text
// argument that is exactly "-" is read from standard input, as a stream, so an election's
// ballots need not fit in one argument.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "election/operations.h"
#include "front/error_stop.h"
#include "group/byte_source.h"
#include "group/token_stream.h"

namespace {

constexpr int kWrongCommandLine = 1;
constexpr int kOutputFailed = 3;  // the result could not be written: a full disk, a closed pipe

// strtol in base 10 with its clamping, then the low 32 bits as a signed value.
std::int32_t to_number(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long>(value)));
}

bool is_standard_input(const char* text) { return std::strcmp(text, "-") == 0; }

// At most one text argument may be read from standard input.
bool one_standard_input_at_most(char** texts, int count) {
  int from_stdin = 0;
  for (int i = 0; i < count; ++i) from_stdin += is_standard_input(texts[i]) ? 1 : 0;
  return from_stdin <= 1;
}

// One text argument as a token stream: the argument itself, read in place, or standard input.
// Made inside the error boundary, since reading standard input needs a buffer.
class TextArgument {
 public:
  explicit TextArgument(const char* text) {
    if (is_standard_input(text)) {
      source_ = std::make_unique<ectally::DescriptorSource>(STDIN_FILENO);
    } else {
      source_ = std::make_unique<ectally::TextSource>(text);
    }
    tokens_ = std::make_unique<ectally::TokenStream>(*source_);
  }
  operator ectally::TokenStream&() { return *tokens_; }

 private:
  std::unique_ptr<ectally::ByteSource> source_;
  std::unique_ptr<ectally::TokenStream> tokens_;
};

std::optional<ectally::Text> dispatch(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const char* word = argv[1];
  if (argc == 3 && std::strcmp(word, "param") == 0) {
    const std::int32_t seed_input = to_number(argv[2]);
    return ectally::at_boundary("param", [&] { return ectally::param(seed_input); });
  }
  if (argc == 4 && std::strcmp(word, "combpk") == 0) {
    if (!one_standard_input_at_most(argv + 2, 2)) return std::nullopt;
    return ectally::at_boundary("combpk", [&] {
      TextArgument params(argv[2]), public_lines(argv[3]);
      return ectally::combpk(params, public_lines);
    });
  }
  if (argc == 4 && std::strcmp(word, "addec") == 0) {
    const std::int32_t options = to_number(argv[3]);
    return ectally::at_boundary("addec", [&] {
      TextArgument ballots(argv[2]);
      return ectally::addec(ballots, options);
    });
  }
  if (argc == 6 && std::strcmp(word, "tally") == 0) {
    if (!one_standard_input_at_most(argv + 2, 3)) return std::nullopt;
    const std::int32_t options = to_number(argv[5]);
    return ectally::at_boundary("tally", [&] {
      TextArgument params(argv[2]), aggregate(argv[3]), partials(argv[4]);
      return ectally::tally(params, aggregate, partials, options);
    });
  }
  return std::nullopt;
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
  const std::optional<ectally::Text> result = dispatch(argc, argv);
  if (!result) return kWrongCommandLine;
  return write_result(*result) ? 0 : kOutputFailed;
}
