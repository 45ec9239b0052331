// The record verifier on a folder built from the input: the record's files in a fixed order,
// separated by NUL bytes, a file whose text is the one byte 0x7f left out (and so are the files
// after the input ends). Whatever the files hold, the verifier gives a report and never
// crashes, leaks or hangs; one that holds has every check holding.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "record/record.h"
#include "record/record_files.h"

namespace {

const char* const kFiles[] = {
    "params",
    "option-count",
    "joint-key",
    "ballots",
    "aggregate",
    "tally",
    "trustee-1.public",
    "trustee-1.key-proof",
    "trustee-1.partial",
    "trustee-1.partial-proof",
    "trustee-2.public",
    "trustee-2.key-proof",
    "trustee-2.partial",
    "trustee-2.partial-proof",
    "trustee-3.public",
    "trustee-3.key-proof",
    "trustee-3.partial",
    "trustee-3.partial-proof",
};
constexpr std::size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

// One folder for the whole run, emptied and filled again for each input.
const std::string& folder() {
  static const std::string path = [] {
    char pattern[] = "/tmp/ectally-record-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const std::vector<std::string> texts = input.texts(kFileCount);
  std::size_t given = 1;  // the files up to the last NUL-separated field are written
  for (std::size_t i = 0; i < size; ++i) given += data[i] == 0 ? 1 : 0;
  for (std::size_t i = 0; i < kFileCount; ++i) {
    const std::string path = folder() + "/" + kFiles[i];
    ::unlink(path.c_str());
    if (i >= given || texts[i] == "\x7f") continue;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(texts[i].data(), 1, texts[i].size(), file);
    std::fclose(file);
  }
  try {
    const ectally::record::RecordReport report =
        ectally::record::verify_record(folder(), 2, nullptr);
    const std::string text = report.text();
    if (report.holds() != (text.find("FAIL") == std::string::npos)) std::abort();
  } catch (const ectally::LibraryError&) {
  }
  return 0;
}
