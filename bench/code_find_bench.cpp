// The cost of one ballot-code lookup (`ectally_election_find`) in a box that holds many: the
// box's code index makes it the same at every size, where a scan of the box grows with it.
//   code_find_bench [FOLDER]   (default: a new folder under /tmp)
// For boxes of 10^3, 10^4 and 10^5 ballot lines of a 4-option election, prints the median time
// of a lookup of the code of a line drawn at random (the seed printed) through the index, of
// one that is in no line (the index, then the lines it does not cover: none), and of a lookup
// with the code index deleted (the whole box scanned, a line at a time), with the bytes each
// read by the kernel's count.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "box_fixture.h"
#include "ectally_election.h"
#include "ectally_proof.h"

namespace {

using Clock = std::chrono::steady_clock;
using ectally::bench::BoxFixture;

constexpr int kOptions = 4;
constexpr int kFinds = 15;

// The bytes this process has read so far.
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string word;
  std::uint64_t value = 0;
  while (io >> word >> value)
    if (word == "rchar:") return value;
  return 0;
}

struct Find {
  double seconds = 0;
  std::uint64_t bytes = 0;
};

Find find(const BoxFixture& box, const std::string& code) {
  char* where = nullptr;
  ectally_error error{};
  const std::uint64_t before = bytes_read();
  const auto start = Clock::now();
  const ectally_status status =
      ectally_election_find(box.record().c_str(), code.c_str(), &where, &error);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::uint64_t bytes = bytes_read() - before;
  ectally_free(where);
  if (status != ECTALLY_E_ARGUMENT) box.must(status, error, "ballot-box find");
  return {seconds, bytes};
}

Find median(std::vector<Find> finds) {
  std::sort(finds.begin(), finds.end(),
            [](const Find& a, const Find& b) { return a.seconds < b.seconds; });
  return finds[finds.size() / 2];
}

std::string shown(const Find& f) {
  char text[64];
  if (f.seconds < 1e-3)
    std::snprintf(text, sizeof text, "%.1f µs, %.1f KiB", f.seconds * 1e6,
                  static_cast<double>(f.bytes) / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.2f ms, %.1f MiB", f.seconds * 1e3,
                  static_cast<double>(f.bytes) / 1048576.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const BoxFixture box("code_find_bench", argc, argv, kOptions);
  const std::string& record = box.record();
  ectally_error error{};
  const std::string model = box.vote();
  const std::uint64_t seed = std::random_device{}();
  std::mt19937_64 random(seed);
  std::printf(
      "Looking up one ballot code (%d options, %zu-byte lines) in a box of N lines, "
      "seed %llu\n\n",
      kOptions, model.size(), static_cast<unsigned long long>(seed));
  std::printf(
      "| N | a line's code, by the index | a code in no line, by the index | "
      "a line's code, index deleted |\n");
  std::printf("|---|---|---|---|\n");
  for (const std::size_t lines : {1000u, 10000u, 100000u}) {
    box.fill(model, lines);
    // One add builds the box's indexes; the lookups only read them.
    char* report = nullptr;
    const std::string added = box.vote();
    box.must(ectally_election_add(record.c_str(), (added + "\n").c_str(), &report, &error), error,
             "ballot-box add");
    ectally_free(report);
    const auto code_of_line = [&](std::size_t i) {
      // The code is the SHA-256 of the line: ask the library for it.
      const std::string line = BoxFixture::box_line(model, i);
      const std::size_t cut = [&] {
        std::size_t at = 0;
        for (int spaces = 0; spaces < 4 * kOptions; ++spaces) at = line.find(' ', at) + 1;
        return at - 1;
      }();
      char* out = nullptr;
      box.must(ectally_ballot_code(line.substr(0, cut).c_str(), line.substr(cut + 1).c_str(), &out,
                                   &error),
               error, "ballot code");
      std::string text = out;
      ectally_free(out);
      return text;
    };
    std::vector<Find> indexed, absent, scanned;
    for (int i = 0; i < kFinds; ++i) {
      indexed.push_back(find(box, code_of_line(random() % lines)));
      absent.push_back(find(box, std::string(64, "0123456789abcdef"[random() % 16])));
    }
    std::filesystem::remove(record + "/.ballots-codes");
    for (int i = 0; i < kFinds; ++i) scanned.push_back(find(box, code_of_line(random() % lines)));
    std::printf("| %zu | %s | %s | %s |\n", lines, shown(median(indexed)).c_str(),
                shown(median(absent)).c_str(), shown(median(scanned)).c_str());
  }
  return 0;
}
