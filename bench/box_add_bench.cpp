// The cost of adding one ballot to a box that holds many: the box's index makes it the same
// at every size, where reading the whole box grew with it.
//   box_add_bench [FOLDER]   (default: a new folder under /tmp)
// For boxes of 10^3, 10^4 and 10^5 ballot lines of a 4-option election, prints the time of
// the first add (the box's indexes, by ballot and by code, built from the box), the median of
// the adds after it (the indexes read by slot), and the median of adds with the indexes
// deleted before each (the whole box read, as an index-less intake did). A ballot's proof
// check is part of every add.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ectally_election.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kOptions = 4;
constexpr int kAdds = 7;

void must(ectally_status status, const ectally_error& error, const char* what) {
  if (status == ECTALLY_OK) return;
  std::fprintf(stderr, "box_add_bench: %s: %s\n", what, error.message);
  std::exit(1);
}

std::string vote(const std::string& record) {
  char* line = nullptr;
  char* code = nullptr;
  ectally_error error{};
  must(ectally_election_vote(record.c_str(), 1, &line, &code, &error), error, "vote");
  std::string out = line;
  ectally_free(line);
  ectally_free(code);
  return out;
}

double add_seconds(const std::string& record, const std::string& line) {
  char* report = nullptr;
  ectally_error error{};
  const auto start = Clock::now();
  const ectally_status status =
      ectally_election_add(record.c_str(), (line + "\n").c_str(), &report, &error);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ectally_free(report);
  must(status, error, "ballot-box add");
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder =
      argc > 1 ? fs::path(argv[1])
               : fs::temp_directory_path() / ("box_add_bench." + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string record = (folder / "record").string();
  ectally_error error{};
  must(ectally_election_new(record.c_str(), kOptions, "", &error), error, "election new");
  must(ectally_election_keygen(record.c_str(), 1, (folder / "secret").c_str(), &error), error,
       "trustee keygen");
  char* summary = nullptr;
  must(ectally_election_open(record.c_str(), &summary, &error), error, "election open");
  ectally_free(summary);
  // The box's lines: one real ballot line, its first token made unique per line. Only the
  // ballots added are checked, so the box need not hold proofs that hold.
  const std::string model = vote(record);
  const std::size_t first_space = model.find(' ');
  std::printf("Adding one ballot (%d options, %zu-byte lines) to a box of N lines\n\n", kOptions,
              model.size());
  std::printf("| N | first add, index built | add, index read by slot | add, whole box read |\n");
  std::printf("|---|---|---|---|\n");
  for (const std::size_t lines : {1000u, 10000u, 100000u}) {
    {
      std::ofstream box(record + "/ballots", std::ios::binary | std::ios::trunc);
      for (std::size_t i = 0; i < lines; ++i) {
        // The first token keeps its length (a point's 44 characters), its last digits the line's.
        const std::string number = std::to_string(i);
        box << std::string(first_space - number.size(), '0') << number << model.substr(first_space)
            << "\n";
      }
    }
    fs::remove(record + "/.ballots-index");
    fs::remove(record + "/.ballots-codes");
    const double first = add_seconds(record, vote(record));
    std::vector<double> indexed, unindexed;
    for (int i = 0; i < kAdds; ++i) indexed.push_back(add_seconds(record, vote(record)));
    for (int i = 0; i < kAdds; ++i) {
      fs::remove(record + "/.ballots-index");
      fs::remove(record + "/.ballots-codes");
      unindexed.push_back(add_seconds(record, vote(record)));
    }
    std::printf("| %zu | %.2f ms | %.2f ms | %.2f ms |\n", lines, first * 1e3,
                median(indexed) * 1e3, median(unindexed) * 1e3);
  }
  if (argc <= 1) fs::remove_all(folder);
  return 0;
}
