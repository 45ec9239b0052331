// A whole election through the exported functions, timed phase by phase:
//   election_bench [VOTERS]   (default 10000; 3 trustees, 4 options)
// Prints a table of the phases, ballots per second for enc and addec, and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"

namespace {

using Clock = std::chrono::steady_clock;
using ectally::bench::take;

constexpr int kTrustees = 3;
constexpr int kOptions = 4;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The widths match the header that main prints. They are minimums: a longer phase or note is
// printed whole and pushes the border right.
void row(const char* phase, double seconds, const std::string& note = "") {
  std::printf("| %-7s | %10.3f | %-28s |\n", phase, seconds, note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so a mistyped count ends in the usage message just
  // as zero or a negative one does.
  const int voters = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (voters <= 0) {
    std::fprintf(stderr, "usage: election_bench [VOTERS]\n");
    return 1;
  }
  std::printf("Election: %d trustees, %d voters, %d options\n\n", kTrustees, voters, kOptions);
  std::printf("| phase   |   time (s) | note                         |\n");
  std::printf("|---------|------------|------------------------------|\n");

  auto start = Clock::now();
  const std::string params = take(param(0));
  row("param", seconds_since(start));

  start = Clock::now();
  std::vector<std::string> secrets;
  std::string public_lines;
  for (int t = 0; t < kTrustees; ++t) {
    const std::string share = take(keygen(params.c_str()));
    // The first line of a share is the trustee's public part and the rest is the secret. The cut
    // drops the line feed, so it is put back to keep the public parts one per line for combpk.
    const auto line_feed = share.find('\n');
    public_lines += share.substr(0, line_feed) + "\n";
    secrets.push_back(share.substr(line_feed + 1));
  }
  row("keygen", seconds_since(start), std::to_string(kTrustees) + " trustees");

  start = Clock::now();
  const std::string joint_key = take(combpk(params.c_str(), public_lines.c_str()));
  row("combpk", seconds_since(start));

  // The fixed seed repeats the same sequence of choices on every run with the same standard
  // library, which keeps runs comparable.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pick(1, kOptions);
  std::vector<int> expected(kOptions, 0);
  std::string ballots;
  start = Clock::now();
  for (int v = 0; v < voters; ++v) {
    const int choice = pick(random);
    // Choices count from 1 and the vector from 0, so choice 4 adds to expected[3].
    ++expected[static_cast<std::size_t>(choice - 1)];
    // The enc time also covers drawing the choice and growing the ballot text, not the encryption
    // alone.
    ballots += take(enc(params.c_str(), joint_key.c_str(), choice, kOptions));
    ballots += '\n';
  }
  double elapsed = seconds_since(start);
  row("enc", elapsed, std::to_string(static_cast<long>(voters / elapsed)) + " ballots/s");

  start = Clock::now();
  const std::string aggregate = take(addec(ballots.c_str(), kOptions));
  elapsed = seconds_since(start);
  row("addec", elapsed, std::to_string(static_cast<long>(voters / elapsed)) + " ballots/s");

  start = Clock::now();
  std::string partials;
  for (const auto& secret : secrets) partials += take(dec(secret.c_str(), aggregate.c_str()));
  row("dec", seconds_since(start), std::to_string(kTrustees) + " trustees");

  start = Clock::now();
  const std::string counts =
      take(tally(params.c_str(), aggregate.c_str(), partials.c_str(), kOptions));
  row("tally", seconds_since(start), counts);

  std::string wanted;
  // Joined by single spaces with none at the end, such as "2 0 1 5", because the check below
  // compares this with tally's text character by character.
  for (int i = 0; i < kOptions; ++i) wanted += (i ? " " : "") + std::to_string(expected[i]);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, so one division by 1024 makes MiB. It is the peak of the whole
  // process, with the full ballot text included.
  std::printf("\nballots text: %.1f MiB; peak memory: %.1f MiB; tally %s the choices\n",
              static_cast<double>(ballots.size()) / (1 << 20),
              static_cast<double>(usage.ru_maxrss) / 1024,
              counts == wanted ? "matches" : "DOES NOT match");
  return counts == wanted ? 0 : 1;
}
