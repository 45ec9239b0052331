#pragma once
// An open one-trustee election in a folder of its own, for the benchmarks that time the ballot
// box at many sizes: votes drawn by the library, a box filled with lines made from one real
// ballot line, and the box's indexes dropped.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ectally_election.h"

namespace ectally::bench {

class BoxFixture {
 public:
  // In FOLDER when the program is given one (kept afterwards), else in a new folder under the
  // temporary directory (removed at the end).
  BoxFixture(const char* program, int argc, char** argv, int options)
      : program_(program),
        keep_(argc > 1),
        folder_(argc > 1 ? std::filesystem::path(argv[1])
                         : std::filesystem::temp_directory_path() /
                               (std::string(program) + "." + std::to_string(::getpid()))),
        record_((folder_ / "record").string()) {
    std::filesystem::create_directories(folder_);
    ectally_error error{};
    must(ectally_election_new(record_.c_str(), options, "", &error), error, "election new");
    must(ectally_election_keygen(record_.c_str(), 1, (folder_ / "secret").c_str(), &error), error,
         "trustee keygen");
    char* summary = nullptr;
    must(ectally_election_open(record_.c_str(), &summary, &error), error, "election open");
    ectally_free(summary);
  }
  BoxFixture(const BoxFixture&) = delete;
  BoxFixture& operator=(const BoxFixture&) = delete;
  ~BoxFixture() {
    if (!keep_) std::filesystem::remove_all(folder_);
  }

  const std::string& record() const { return record_; }

  // Stops the program, naming the step, unless `status` is ECTALLY_OK.
  void must(ectally_status status, const ectally_error& error, const char* what) const {
    if (status == ECTALLY_OK) return;
    std::fprintf(stderr, "%s: %s: %s\n", program_, what, error.message);
    std::exit(1);
  }

  // A ballot line for option 1, and its ballot code.
  std::string vote(std::string* code = nullptr) const {
    char* line = nullptr;
    char* code_text = nullptr;
    ectally_error error{};
    must(ectally_election_vote(record_.c_str(), 1, &line, &code_text, &error), error, "vote");
    std::string out = line;
    if (code != nullptr) *code = code_text;
    ectally_free(line);
    ectally_free(code_text);
    return out;
  }

  // Line i of a box made from `model`: its first token keeps its length (a point's 44
  // characters) and ends in i's digits, so that every line is another ballot. Only the ballots
  // a step adds are checked, so the box need not hold proofs that hold.
  static std::string box_line(const std::string& model, std::size_t i) {
    const std::size_t first_space = model.find(' ');
    const std::string number = std::to_string(i);
    return std::string(first_space - number.size(), '0') + number + model.substr(first_space);
  }

  // The box as `lines` such lines, without the indexes its writers keep.
  void fill(const std::string& model, std::size_t lines) const {
    {
      std::ofstream box(record_ + "/ballots", std::ios::binary | std::ios::trunc);
      for (std::size_t i = 0; i < lines; ++i) box << box_line(model, i) << "\n";
    }
    drop_indexes();
  }

  void drop_indexes() const {
    std::filesystem::remove(record_ + "/.ballots-index");
    std::filesystem::remove(record_ + "/.ballots-codes");
  }

 private:
  const char* program_;
  bool keep_;
  std::filesystem::path folder_;
  std::string record_;
};

}  // namespace ectally::bench
