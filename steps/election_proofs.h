#pragma once
// The proofs an election's steps make and check, in one place: the record's version, read once
// with the election, decides which challenges name the election. Each refuses with the status
// and message of what does not hold.

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/library_error.h"
#include "base/text.h"
#include "base/verdict.h"
#include "group/secret_scalar.h"
#include "proof/proofs.h"
#include "record/layout.h"
#include "steps/refuse.h"

namespace ectally::steps {

class ElectionProofs;

// The election the proofs name, as its record declares it, with the proofs of its record's
// version, chosen once when the record is read.
struct ElectionNames : record::Election {
  const ElectionProofs* proofs = nullptr;
};
// The election read from a record, with its version's proofs.
ElectionNames election_names(record::Election election);

// The points of the election's params and, when `joint` is given, of its joint key, read
// strictly; a fault is refused naming "params" or "joint key" and the token.
proof::Election election_points(const ElectionNames& election, const std::string* joint);

struct Proved {
  Text artifact;
  std::string proof;
};

// The files a new record holds beside params and option-count, as name and text pairs: its
// `version` (new records are of the newest) and a new `election-id`. Records of version 1 are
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
// A trustee's secret line read in constant time; one that is no secret line is refused.
SecretScalar secret_scalar_of(const Text& line);
// The partial decryption of `aggregate` with its proof, the election's points read already.
Proved prove_partial(const ElectionNames& election, const proof::Election& points,
                     std::int32_t trustee, const SecretScalar& secret,
                     const std::string& aggregate);
void check_partial(const ElectionNames& election, const std::string& joint, std::int32_t trustee,
                   const std::string& public_line, const std::string& aggregate,
                   const std::string& partial, const std::string& proof, const std::string& what);

}  // namespace ectally::steps
