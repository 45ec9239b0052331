#pragma once
// A record's audited ballots: the `audited` file, one line per ballot that a voter audited
// instead of casting (its ballots-file line, one space, its audit text). Each must open to a
// choice under the election's keys, and none may be among the counted ballots: an audited
// ballot's randomness is public, so counting it would count a choice anyone can see.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "record/record.h"
#include "record/record_ballots.h"
#include "record/record_files.h"

namespace ectally::record {

struct AuditedBallots {
  bool present = false;      // the record has an `audited` file
  std::string read_problem;  // "" or why the file cannot be read
  std::size_t count = 0;     // its lines
  std::size_t failing = 0;
  std::string first_failure;        // "audited line N: ..."
  std::vector<BallotPrint> prints;  // of the ballots that open, with their lines below
  std::vector<std::size_t> lines;
};

// Checks every line of `text` (lines ended by a line feed, the last may lack it) as an audited
// ballot of the election, with version-2 ballot proofs of the election id `id` or, when it is
// empty, version 1's; `name` names the text in the failures ("audited", "stdin"). `choices`
// receives each line's choice, -1 for one that fails.
AuditedBallots check_audited_lines(const Curve& curve, const proof::Election& election,
                                   std::string_view id, std::string_view text,
                                   const std::string& name, std::vector<int>* choices = nullptr);

// The record's `audited` file checked, when there is one.
AuditedBallots check_audited_file(const RecordFolder& folder, const Curve& curve,
                                  const proof::Election& election, std::string_view id);

// The report's check of the audited ballots, with what the ballot file's reading found of them.
RecordCheck audited_check(const AuditedBallots& audited, const BallotSummary* ballots);

// The election of a record's folder (version, election id, params, option count, joint key)
// for a check outside the verifier, as `ectally audit` makes; throws a std::runtime_error
// naming the file that does not read.
struct FolderElection {
  proof::Election election;
  std::string id;  // a version-2 record's election id; "" for version 1
};
FolderElection election_of_folder(const RecordFolder& folder, const Curve& curve);

}  // namespace ectally::record
