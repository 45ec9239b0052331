// Makes an open 4-option election whose box holds BOX lines, and a file of BALLOTS new ballot
// lines for an intake to add, for bench/box_intake.sh:
//   make_intake FOLDER BOX BALLOTS
// writes FOLDER/record (the box's indexes built, as an intake finds them) and FOLDER/ballots.
// The box's lines are made from one real line (bench/box_fixture.h), the new ballots are drawn
// by the library on every processor.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "box_fixture.h"
#include "ectally_election.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::atol(argv[2]) < 0 || std::atol(argv[3]) <= 0) {
    std::fprintf(stderr, "usage: make_intake FOLDER BOX BALLOTS\n");
    return 1;
  }
  const auto box_lines = static_cast<std::size_t>(std::atol(argv[2]));
  const auto ballots = static_cast<std::size_t>(std::atol(argv[3]));
  const ectally::bench::BoxFixture box("make_intake", 2, argv, 4);
  box.fill(box.vote(), box_lines);
  // One ballot added builds both indexes over the whole box.
  {
    char* report = nullptr;
    ectally_error error{};
    const std::string line = box.vote() + "\n";
    box.must(ectally_election_add(box.record().c_str(), line.c_str(), &report, &error), error,
             "ballot-box add");
    ectally_free(report);
  }
  std::vector<std::string> lines(ballots);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> voters;
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
    voters.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < ballots;) lines[i] = box.vote();
    });
  for (std::thread& voter : voters) voter.join();
  std::ofstream out(std::string(argv[1]) + "/ballots", std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
  return out.good() ? 0 : 1;
}
