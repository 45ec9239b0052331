#pragma once
// Election record folders for the tests of the election's steps: a temporary folder, a
// record brought to a stage through the library's calls, and the folder's files as a map.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ectally::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

enum class Stage { kNew, kKeys, kOpen, kBallots, kClosed, kDecrypted, kAllDecrypted, kCounted };

// A record of `trustees` trustees, `options` options and `voters` ballots (choices cycling
// through the options) brought to `stage` in `folder`/record; each trustee's secret file is
// `folder`/secret-K. At kDecrypted every trustee but the last has decrypted, at kAllDecrypted
// every one.
struct StagedElection {
  std::string record;
  std::vector<std::string> secrets;
  std::vector<std::string> ballot_lines;  // the ballots the box holds, in order
};
StagedElection stage_election(const std::string& folder, Stage stage, std::int32_t options = 2,
                              std::int32_t trustees = 3, std::int32_t voters = 2);

// Ballot lines of the election in `record`, made on `threads` threads.
std::vector<std::string> make_ballot_lines(const std::string& record, std::size_t count,
                                           std::int32_t options, unsigned threads);

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folder_files(const std::string& folder);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

}  // namespace ectally::testing
