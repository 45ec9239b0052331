// The command line: the four operations on public data. The argument count chooses first, the
// command word second; a command line that fits none ends with status 1 and no output. A text
// argument that is exactly "-" is read from standard input, as a stream, so an election's
// ballots need not fit in one argument.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "election/operations.h"
#include "front/error_stop.h"
#include "group/token_reader.h"

namespace {

constexpr int kWrongCommandLine = 1;
constexpr int kOutputFailed = 3;  // the result could not be written, e.g. a full disk

// strtol in base 10 with its clamping, then the low 32 bits as a signed value.
std::int32_t to_number(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long>(value)));
}

bool is_standard_input(const char* text) { return std::strcmp(text, "-") == 0; }

// The token streams of one command line's text arguments.
class TextArguments {
 public:
  // False when more than one argument asks for standard input.
  bool open(char** texts, int count) {
    int from_stdin = 0;
    for (int i = 0; i < count; ++i) {
      if (is_standard_input(texts[i])) {
        ++from_stdin;
        ectally::use_token_rules(std::cin);
        streams_[i] = &std::cin;
      } else {
        owned_[i] = std::make_unique<std::istringstream>(std::string(texts[i]));
        ectally::use_token_rules(*owned_[i]);
        streams_[i] = owned_[i].get();
      }
    }
    return from_stdin <= 1;
  }
  std::istream& operator[](int i) { return *streams_[i]; }

 private:
  std::unique_ptr<std::istringstream> owned_[3];
  std::istream* streams_[3] = {};
};

std::optional<ectally::Text> dispatch(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const char* word = argv[1];
  TextArguments texts;
  if (argc == 3 && std::strcmp(word, "param") == 0) {
    const std::int32_t seed_input = to_number(argv[2]);
    return ectally::at_boundary("param", [&] { return ectally::param(seed_input); });
  }
  if (argc == 4 && std::strcmp(word, "combpk") == 0) {
    if (!texts.open(argv + 2, 2)) return std::nullopt;
    return ectally::at_boundary("combpk", [&] { return ectally::combpk(texts[0], texts[1]); });
  }
  if (argc == 4 && std::strcmp(word, "addec") == 0) {
    if (!texts.open(argv + 2, 1)) return std::nullopt;
    const std::int32_t options = to_number(argv[3]);
    return ectally::at_boundary("addec", [&] { return ectally::addec(texts[0], options); });
  }
  if (argc == 6 && std::strcmp(word, "tally") == 0) {
    if (!texts.open(argv + 2, 3)) return std::nullopt;
    const std::int32_t options = to_number(argv[5]);
    return ectally::at_boundary(
        "tally", [&] { return ectally::tally(texts[0], texts[1], texts[2], options); });
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::optional<ectally::Text> result = dispatch(argc, argv);
  if (!result) return kWrongCommandLine;
  std::fwrite(result->data(), 1, result->size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kOutputFailed;
}
