#pragma once
// The ballots of an election record: streamed from their file on the calling thread and
// verified on worker threads, each with its own curve context. Memory is bounded by the option
// count and the thread count, not by the file: a line is cut at the longest that a ballot with
// its proof can be, and the queue between the reader and the workers holds a bounded number of
// bytes. What grows with the number of ballots is one fingerprint per ballot.

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/version.h"

namespace ectally::record {

constexpr std::size_t kNoLine = std::numeric_limits<std::size_t>::max();

// The election as read from the record, as texts: every worker reads its points from them for
// itself.
struct ElectionTexts {
  std::string params;
  std::string joint_key;
  std::size_t option_count = 0;
  const RecordVersion* version = &RecordVersion::first();
  std::string election_id;  // version 2's, which its ballot proofs name
};

// The first of the faults of one kind, by line, and how many there are.
struct FirstFault {
  std::size_t line = kNoLine;
  std::string message;
  std::size_t count = 0;
  void note(std::size_t at, const std::string& what);
  void merge(const FirstFault& other);
};

// What tells two ballots apart: the first 16 bytes of the SHA-256 of the ballot's text (the
// pairs, without the proof); the strict reading makes equal ballots equal texts.
using BallotPrint = std::array<unsigned char, 16>;
BallotPrint ballot_print(std::string_view ballot_text);

struct BallotSummary {
  std::size_t ballots = 0;  // the lines of the file
  FirstFault unreadable;
  FirstFault failing;
  std::string duplicate;     // "" or the first repeated ballot
  std::string aggregate;     // addec of the readable ballots
  std::string read_problem;  // "" or where the file stopped being readable
  // For each watched ballot found among these: its index among the watched, and its line.
  std::vector<std::pair<std::size_t, std::size_t>> watched_found;
};

// A ballot's fingerprint and its line in the ballots file.
struct LinePrint {
  BallotPrint digest;
  std::size_t line;
  bool operator<(const LinePrint& other) const {
    return digest != other.digest ? digest < other.digest : line < other.line;
  }
};

// Sorts `prints` and notes in `summary` the first ballot that repeats an earlier one, and
// where each of the `watched` ballots is.
void note_repeats(std::vector<LinePrint>& prints, const std::vector<BallotPrint>& watched,
                  BallotSummary& summary);

// The longest line a ballot of `options` options with its proof of `version` can be: every
// token is at most 44 characters and a space.
std::size_t longest_ballot_line(std::size_t options, const RecordVersion& version);
// The longest in any version.
std::size_t longest_ballot_line(std::size_t options);

// Verifies every ballot of the open file `fd` on up to `threads` threads (fewer when the
// system refuses more, down to the calling thread alone). `progress`, when set, is called
// from the calling thread now and then with the number of ballots verified so far. Each of the
// `watched` ballots (such as the audited ones) that is among them is reported.
// The file may be a part of the ballots, whose first line is line `first_line` of them; with
// `prints`, the fingerprints of its ballots are handed back there, for a check across parts.
BallotSummary verify_ballot_file(int fd, const ElectionTexts& texts, unsigned threads,
                                 const std::function<void(std::size_t)>& progress,
                                 const std::vector<BallotPrint>& watched = {},
                                 std::size_t first_line = 1,
                                 std::vector<LinePrint>* prints = nullptr);

// The proofs of an intake's ballot lines verified many at once, as the record's verifier
// verifies them (version 2's a batch of lines in one multi-scalar multiplication), on up to
// `threads` threads, each keeping its own curve context from one call to the next.
class BallotLineVerifier {
 public:
  BallotLineVerifier(const ElectionTexts& texts, unsigned threads);
  BallotLineVerifier(const BallotLineVerifier&) = delete;
  BallotLineVerifier& operator=(const BallotLineVerifier&) = delete;
  ~BallotLineVerifier();
  // How many lines keep every thread busy in one call.
  std::size_t lines_at_once() const;
  // Per line: 1 when it reads as a ballot with its proof and the proof holds. A line longer
  // than `longest` is not read.
  std::vector<char> verify(const std::vector<std::string>& lines, std::size_t longest);

 private:
  struct Worker;
  std::size_t batch_lines_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace ectally::record
