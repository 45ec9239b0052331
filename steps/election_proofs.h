#pragma once
// The proof calls an election's steps make, in one place: the record's version decides which
// challenges name the election. Each call refuses with the call's status and
// message when it does not succeed.

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/library_error.h"
#include "base/text.h"
#include "base/verdict.h"
#include "steps/refuse.h"

namespace ectally::steps {

// The record versions: 1 has no `version` file, 2 holds kRecordVersion2 in it and an
// election id in `election-id`.
constexpr const char* kRecordVersion2 = "ectally-record-2";

// The election the proofs name: its parameters and what the record's version adds.
struct ElectionNames {
  std::string params;
  std::int32_t options = 0;
  std::string election_id;  // version 2 only; "" in a version-1 record
  bool version2() const { return !election_id.empty(); }
  // The tokens of a ballot proof of this election.
  std::size_t ballot_proof_tokens() const;
};

struct Proved {
  Text artifact;
  std::string proof;
};

// The files a new record holds beside params and option-count, as name and text pairs: its
// `version` (new records are version 2) and a new `election-id`. Records of version 1 are
// still run by the steps.
std::vector<std::pair<std::string, std::string>> version_files();

// keygen's key share (public line, line feed, secret line) and its key proof.
Proved prove_key(const ElectionNames& election, std::int32_t trustee);
// Throws naming `what` when the key proof does not hold.
void check_key(const ElectionNames& election, std::int32_t trustee, const std::string& public_line,
               const std::string& proof, const std::string& what);
// The joint key of the public lines (trustee K on line K), every key proof checked.
std::string joint_key(const ElectionNames& election, const std::string& public_lines,
                      const std::string& key_proofs);
Proved prove_ballot(const ElectionNames& election, const std::string& joint, std::int32_t choice);
void check_ballot(const ElectionNames& election, const std::string& joint,
                  const std::string& ballot, const std::string& proof);
Proved prove_partial(const ElectionNames& election, const std::string& joint, std::int32_t trustee,
                     const char* secret, const std::string& aggregate);
void check_partial(const ElectionNames& election, const std::string& joint, std::int32_t trustee,
                   const std::string& public_line, const std::string& aggregate,
                   const std::string& partial, const std::string& proof, const std::string& what);

}  // namespace ectally::steps
