// The command line: the four operations on public data. The argument count chooses first, the
// command word second; a command line that fits none ends with status 1 and no output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "election/ectally.h"

namespace {

constexpr int kWrongCommandLine = 1;
constexpr int kOutputFailed = 3;  // the result could not be written, e.g. a full disk

// strtol in base 10 with its clamping, then the low 32 bits as a signed value.
int32_t to_number(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(value)));
}

char* dispatch(int argc, char** argv) {
  if (argc < 2) return nullptr;
  const char* word = argv[1];
  if (argc == 3 && std::strcmp(word, "param") == 0) return param(to_number(argv[2]));
  if (argc == 4 && std::strcmp(word, "combpk") == 0) return combpk(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(word, "addec") == 0) return addec(argv[2], to_number(argv[3]));
  if (argc == 6 && std::strcmp(word, "tally") == 0)
    return tally(argv[2], argv[3], argv[4], to_number(argv[5]));
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  char* result = dispatch(argc, argv);
  if (result == nullptr) return kWrongCommandLine;
  std::fputs(result, stdout);
  std::free(result);
  return std::fflush(stdout) == 0 ? 0 : kOutputFailed;
}
