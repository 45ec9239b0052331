// Writes ballots for the aggregation benchmark on standard output:
//   make_ballots DISTINCT TOTAL   (4 options)
// DISTINCT real ballots are encrypted once and written over and over until TOTAL are out, one
// per line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atol(argv[1]) <= 0 || std::atol(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: make_ballots DISTINCT TOTAL\n");
    return 1;
  }
  const long distinct = std::atol(argv[1]);
  const long total = std::atol(argv[2]);
  const ectally::bench::ElectionTexts election(3);
  std::vector<std::string> ballots;
  for (long i = 0; i < distinct; ++i) {
    ballots.push_back(ectally::bench::take(enc(election.params.c_str(), election.joint_key.c_str(),
                                               static_cast<int32_t>(1 + i % 4), 4)));
  }
  for (long i = 0; i < total; ++i) {
    const std::string& ballot = ballots[static_cast<std::size_t>(i % distinct)];
    std::fwrite(ballot.data(), 1, ballot.size(), stdout);
    std::fputc('\n', stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
