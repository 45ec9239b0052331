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

// The files of an election of three trustees decrypted by all of them, then those of a
// version-2 record and of the dealing of any t of them, appended so that older inputs keep
// their meaning.
std::vector<std::string> file_names() {
  std::vector<std::string> names = {"params",  "option-count", "joint-key",
                                    "ballots", "aggregate",    "tally"};
  for (const char* trustee : {"1", "2", "3"})
    for (const char* suffix : {".public", ".key-proof", ".partial", ".partial-proof"})
      names.push_back(std::string("trustee-") + trustee + suffix);
  for (const char* name : {"version", "election-id", "label", "trustee-count", "threshold",
                           "qualified", "combined-partial"})
    names.push_back(name);
  for (const char* trustee : {"1", "2", "3"})
    for (const char* suffix : {".commitment-hash", ".commitments", ".commitment-proofs"})
      names.push_back(std::string("trustee-") + trustee + suffix);
  // Between each two trustees: the dealer's sealed share, the receiver's complaint of it and the
  // dealer's answer in clear.
  for (const char* pair : {".share-for-", ".complaint-", ".reveal-"})
    for (int k = 1; k <= 3; ++k)
      for (int l = 1; l <= 3; ++l)
        if (k != l) names.push_back("trustee-" + std::to_string(k) + pair + std::to_string(l));
  return names;
}

const std::vector<std::string>& files() {
  static const std::vector<std::string> names = file_names();
  return names;
}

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
  const std::vector<std::string>& names = files();
  const std::size_t count = names.size();
  const std::vector<std::string> texts = input.texts(count);
  std::size_t given = 1;  // the files up to the last NUL-separated field are written
  for (std::size_t i = 0; i < size; ++i) given += data[i] == 0 ? 1 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string path = folder() + "/" + names[i];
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
