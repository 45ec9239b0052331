#pragma once
// The record versions the verifier knows, as values: what a version decides for the checks
// (which files describe the election, which proofs its trustees make) is read from its row
// here, so that a new version is a new row rather than a branch in every check.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/scalar.h"
#include "record/record_files.h"

namespace ectally::record {

// "" when the key proof of trustee `index` (from 1) holds for its public line.
using KeyProofCheck = std::string (*)(const Curve& curve, const proof::Election& election,
                                      std::string_view id, std::size_t index,
                                      const std::vector<Point>& public_line,
                                      const std::vector<proof::Scalar>& proof);
// "" when trustee `index`'s partial decryption proof holds against its A1 and the aggregate.
using PartialProofCheck = std::string (*)(const Curve& curve, const proof::Election& election,
                                          std::string_view id, std::size_t index, const Point& a1,
                                          const std::vector<Point>& aggregate,
                                          const std::vector<Point>& partial,
                                          const std::vector<proof::Scalar>& proof);

struct RecordVersion {
  int number;
  const char* tag;       // the `version` file's text; nullptr: the version of a record without one
  bool names_election;   // an `election-id` file describes the election, and its proofs name it
  bool holds_threshold;  // a t-of-n record may be of this version
  // Its ballot proofs carry their commitments, so that a batch of them is checked at once.
  bool batched_ballots;
  std::size_t (*ballot_proof_tokens)(std::size_t options);
  KeyProofCheck key_proof;
  PartialProofCheck partial_proof;
};

// The record's version from its `version` file, as read: a missing file is the first record
// format. Throws the fault naming the file when its text is no version known here.
const RecordVersion& version_in(const ArtifactText& file);
// The version of that number, for a reader handed the number; an unknown one is a fault of
// the caller, not of the record.
const RecordVersion& record_version(int number);
// The largest `version` file of a known version, with room to name a longer one.
std::size_t version_file_size();

}  // namespace ectally::record
