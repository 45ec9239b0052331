#pragma once
// The verifier of a whole election record: a folder with one file per artifact (its layout is
// in README.md). It checks every key proof, that the joint key is combpk of the public lines,
// every ballot proof, that no ballot appears twice, that the aggregate is addec of the ballots,
// every partial decryption proof, and that the tally is tally of them; a t-of-n record's dealing,
// qualified set and combined partial are checked in record/record_threshold.h. Each file is read
// once and every check works on that reading; ballots are streamed from their file and verified on
// several threads. The checks are the rows of one table, each a function of
// record/check_reading.h, run in the report's order.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_ballots.h"

namespace ectally::record {

// The ballot code a voter keeps: SHA-256 of "BALLOT PROOF" (the ballot's line in the record),
// in lower-case hexadecimal.
std::string ballot_code(std::string_view ballot, std::string_view proof);
// The ballot code of a line of `ballots` as written, split at its first space: the split point
// does not change the text hashed.
std::string ballot_code_of_line(std::string_view line);

struct RecordCheck {
  std::string name;  // "key proofs", "ballot proofs", ...
  bool holds = false;
  std::string detail;  // what it covered, or the first failure with its file and line
};

struct RecordReport {
  std::vector<RecordCheck> checks;
  bool holds() const;
  // One line per check, then a verdict line.
  std::string text() const;
  // "name: detail" of the first check that fails, or "".
  std::string first_failure() const;
};

// Called from the calling thread now and then with the number of ballots verified so far.
using BallotProgress = std::function<void(std::size_t)>;

// Verifies the record in `folder` with `threads` ballot threads (0: one per processor this
// process may run on; more than kMostBallotThreads are taken as that many, since further ballot
// threads only cost memory; fewer when the system refuses more). Throws FolderError
// (record/record_files.h) when the folder cannot be opened, and a library error when memory
// runs out: neither is a verdict about the record.
constexpr unsigned kMostBallotThreads = 256;
RecordReport verify_record(const std::string& folder, unsigned threads,
                           const BallotProgress& progress);

// How the ballots file, open as `fd`, is verified for the election `texts`, each of the
// `watched` ballots looked for: on this machine's threads, or shared out among machines.
using BallotFileCheck = std::function<BallotSummary(int fd, const ElectionTexts& texts,
                                                    const std::vector<BallotPrint>& watched)>;
// The same verifier with the ballots checked by `check_ballots`: the same report for the same
// summary of them.
RecordReport verify_record(const std::string& folder, const BallotFileCheck& check_ballots);

}  // namespace ectally::record
