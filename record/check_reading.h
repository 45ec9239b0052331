#pragma once
// What the verifier's checks share: one reading of the record, which each check reads from
// and adds to (a file is read once, by the first check that needs it), and the checks
// themselves, each a function that appends its lines of the report. record.cpp runs them as
// one table, in the report's order.

#include <optional>
#include <string>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "record/layout.h"
#include "record/record.h"
#include "record/record_audited.h"
#include "record/record_ballots.h"
#include "record/record_checks.h"
#include "record/record_files.h"
#include "record/record_threshold.h"
#include "record/version.h"

namespace ectally::record {

// What an n-of-n trustee published, each file read once.
struct Trustee {
  ArtifactText public_file;
  std::vector<Point> line;  // A1 A2 A3, when the public line reads
  std::string partial_problem;
  std::vector<Point> partial;  // when the partial decryption reads
};

struct RecordReading {
  RecordReading(const std::string& path, const BallotFileCheck& check_ballots);

  const RecordFolder folder;
  const BallotFileCheck& check_ballots;  // on this machine's threads or shared out
  Curve curve{Seeding::at_first_draw};
  proof::Election election;
  ElectionTexts texts;
  const RecordVersion* version = nullptr;  // once the election reads
  bool t_of_n = false;                     // the record has a `threshold` file

  std::optional<ThresholdChecks> threshold;  // a t-of-n record's dealing and decryption
  std::vector<Trustee> trustees;             // an n-of-n record's
  std::string gap;           // a trustee's public line missing before files that come after it
  bool joint_known = false;  // Y, which the ballot and partial proofs name

  AuditedBallots audited;
  std::optional<BallotSummary> ballots;
  std::string ballots_problem =
      std::string(kJointKeyFile) + " failed";  // why there are no ballots to count
  std::string ballots_fault;     // what the checks that need the ballots say without them
  std::vector<Point> aggregate;  // empty when it cannot be read
};

using Checks = std::vector<RecordCheck>;

// An n-of-n trustee's public line, by its place from 0 (trustee-1.public first).
std::string public_line_file(std::size_t index);
// Why the checks that need the trustees cannot be made when none is there.
std::string no_trustee();
// Why trustee `index`'s public line is not there to check against.
std::string no_public_line(const Trustee& trustee, std::size_t index);

// Runs `check` on each trustee and sums up: the number failing and the first failure.
template <class Check>
void each_trustee(std::size_t count, Check&& check) {
  std::optional<Fault> first;
  std::size_t failing = 0;
  for (std::size_t t = 0; t < count; ++t) {
    try {
      check(t);
    } catch (const Fault& fault) {
      ++failing;
      if (!first) first = fault;
    }
  }
  if (first) {
    throw Fault{plural(failing, "trustee fails", "trustees fail") + " of " + std::to_string(count) +
                "; first: " + first->message};
  }
}

// The election itself: without it no other check can be made.
void check_election(RecordReading& reading, Checks& checks);

// An n-of-n record's keys (check_keys.cpp).
void check_key_proofs(RecordReading& reading, Checks& checks);
void check_trustee_count(RecordReading& reading, Checks& checks);
void check_joint_key(RecordReading& reading, Checks& checks);
// A t-of-n record's dealing, qualified set and joint key (record_threshold.h).
void check_dealing(RecordReading& reading, Checks& checks);

// The ballots (check_ballots.cpp).
void check_ballot_proofs(RecordReading& reading, Checks& checks);
void check_no_ballot_twice(RecordReading& reading, Checks& checks);
void check_audited(RecordReading& reading, Checks& checks);
void check_aggregate(RecordReading& reading, Checks& checks);

// The decryption (check_decryption.cpp).
void check_partial_proofs(RecordReading& reading, Checks& checks);
void check_tally(RecordReading& reading, Checks& checks);
// A t-of-n record's partial decryptions, their combination and the tally (record_threshold.h).
void check_threshold_decryption(RecordReading& reading, Checks& checks);

}  // namespace ectally::record
