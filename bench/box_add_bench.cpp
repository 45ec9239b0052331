// The cost of adding one ballot to a box that holds many: the box's index makes it the same
// at every size, where reading the whole box grew with it.
//   box_add_bench [FOLDER]   (default: a new folder under /tmp)
// For boxes of 10^3, 10^4 and 10^5 ballot lines of a 4-option election, prints the time of
// the first add (the box's indexes, by ballot and by code, built from the box), the median of
// the adds after it (the indexes read by slot), and the median of adds with the indexes
// deleted before each (the whole box read, as an index-less intake did). A ballot's proof
// check is part of every add.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "box_fixture.h"
#include "ectally_election.h"

namespace {

using Clock = std::chrono::steady_clock;
using ectally::bench::BoxFixture;

constexpr int kOptions = 4;
constexpr int kAdds = 7;

double add_seconds(const BoxFixture& box, const std::string& line) {
  char* report = nullptr;
  ectally_error error{};
  const auto start = Clock::now();
  const ectally_status status =
      ectally_election_add(box.record().c_str(), (line + "\n").c_str(), &report, &error);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ectally_free(report);
  box.must(status, error, "ballot-box add");
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const BoxFixture box("box_add_bench", argc, argv, kOptions);
  const std::string model = box.vote();
  std::printf("Adding one ballot (%d options, %zu-byte lines) to a box of N lines\n\n", kOptions,
              model.size());
  std::printf("| N | first add, index built | add, index read by slot | add, whole box read |\n");
  std::printf("|---|---|---|---|\n");
  for (const std::size_t lines : {1000u, 10000u, 100000u}) {
    box.fill(model, lines);
    const double first = add_seconds(box, box.vote());
    std::vector<double> indexed, unindexed;
    for (int i = 0; i < kAdds; ++i) indexed.push_back(add_seconds(box, box.vote()));
    for (int i = 0; i < kAdds; ++i) {
      box.drop_indexes();
      unindexed.push_back(add_seconds(box, box.vote()));
    }
    std::printf("| %zu | %.2f ms | %.2f ms | %.2f ms |\n", lines, first * 1e3,
                median(indexed) * 1e3, median(unindexed) * 1e3);
  }
  return 0;
}
