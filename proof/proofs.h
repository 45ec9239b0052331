#pragma once
// The zero-knowledge proofs of an election, beside its unchanged artifacts:
// - a key share proof: the trustee knows x1 with A1 = x1*g (Schnorr), and A2 and A3 have one
//   discrete log x2 to g and to h (Chaum-Pedersen); text "c s c' s'";
// - a ballot proof: every option's pair encrypts 0 or 1 under Y, and so does the sum of all
//   options' pairs (disjunctive Chaum-Pedersen); text "c0 c1 s0 s1" for each option, then the
//   sum's four;
// - a partial decryption proof: each entry D_i = -(x1*C1_i) uses the x1 of the trustee's A1
//   (Chaum-Pedersen, log_g A1 = log_C1_i(-D_i)); text "c s" for each option.
// The provers draw their nonces from the call's generator after the draws of the plain
// operation, and hand back the artifact in exactly the plain operation's form. The verifiers
// see public data only, so they may compare challenges in variable time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "election/cores.h"
#include "field/window_sums.h"
#include "group/curve.h"
#include "group/public_multiply.h"
#include "proof/scalar.h"

namespace ectally::proof {

// The election that the challenges name.
struct Election {
  Point g;
  Point h;
  Point joint;                   // Y, the first point of the joint key; key proofs leave it out
  std::size_t option_count = 0;  // at least 1 for ballots and partial decryptions
};

struct ProvedText {
  Text artifact;
  Text proof;
};

constexpr std::size_t kKeyProofScalars = 4;
inline std::size_t ballot_proof_scalars(std::size_t options) { return 4 * (options + 1); }
inline std::size_t partial_proof_scalars(std::size_t options) { return 2 * options; }

// keygen's key share (public line, line feed, secret line) and its proof.
ProvedText keygen_with_proof(Curve& curve, const Election& election);
// "" when the proof holds for the public line (A1, A2, A3); otherwise what fails.
std::string verify_key_proof(const Curve& curve, const Election& election,
                             const std::vector<Point>& public_line,
                             const std::vector<Scalar>& proof);

// enc's ballot for `choice` (a choice outside 1..n marks no option) and its proof; the choice
// steers no branch and no memory index.
ProvedText enc_with_proof(Curve& curve, const Election& election, std::int32_t choice);
// The ballot proof of the pairs (C1, C2) = (r*g, r*Y + m*g) of every option, given each r and
// m as a mask (all ones for 1, 0 for 0). What enc_with_proof proves with; a pair whose m is
// neither gets a proof that fails.
Text prove_ballot(Curve& curve, const Election& election, const std::vector<Point>& pairs,
                  const std::vector<Scalar>& randomness, const std::vector<std::uint32_t>& marks);
// The same with the tables of g and Y that the ballot's encryption made.
Text prove_ballot(Curve& curve, const Election& election, const SecretBases& bases,
                  const std::vector<Point>& pairs, const std::vector<Scalar>& randomness,
                  const std::vector<std::uint32_t>& marks);
// "" when the proof holds for the ballot's 2n points; otherwise the option that fails.
std::string verify_ballot_proof(const Curve& curve, const Election& election,
                                const std::vector<Point>& ballot, const std::vector<Scalar>& proof);
// The wide tables of g and Y that every ballot's proof uses: made once for an election, they
// serve every ballot that one verifier checks. Bases for version 1's check alone leave out the
// scalar tables where the lanes run, which that check then never reads.
enum class BallotBaseUse { every_version, version_1 };
struct BallotBases {
  BallotBases(const Curve& curve, const Election& election,
              BallotBaseUse use = BallotBaseUse::every_version);
  PublicTable g;
  PublicTable joint;
  Point minus_g;
  std::vector<field::WindowTable> lanes;  // g and Y for the eight lanes, where they run
};
std::string verify_ballot_proof(const Curve& curve, const Election& election,
                                const BallotBases& bases, const std::vector<Point>& ballot,
                                const std::vector<Scalar>& proof);

// dec's partial decryption of the aggregate's 2n points with the secret x1, and its proof.
ProvedText dec_with_proof(Curve& curve, const Election& election, const SecretScalar& secret,
                          const std::vector<Point>& aggregate);
// "" when the proof holds for the partial decryption's n points, against the trustee's A1 and
// the aggregate's 2n points; otherwise the option that fails.
std::string verify_partial_proof(const Curve& curve, const Election& election, const Point& a1,
                                 const std::vector<Point>& aggregate,
                                 const std::vector<Point>& partial,
                                 const std::vector<Scalar>& proof);

}  // namespace ectally::proof
