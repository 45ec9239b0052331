#pragma once
// The steps every version of the proofs shares: secret and public products, publishing a
// response, and the disjunctive proof that a pair encrypts 0 or 1. Each version writes the
// results in its own text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "election/cores.h"
#include "group/curve.h"
#include "group/public_multiply.h"
#include "proof/challenge.h"
#include "proof/proofs.h"
#include "proof/scalar.h"

namespace ectally::proof {

// product = k*point with the constant-time multiplication: k may be a secret.
void multiply_secret(const Curve& curve, Point& product, const Point& point, const Scalar& k);
// The same from the table of a base that the call uses more than once.
void multiply_secret(const Curve& curve, Point& product, const BaseTable& base, const Scalar& k);

// s*P - c*Q, on public values, from the tables of P and Q.
Point response_minus_challenge(const PublicTable& p, const Scalar& s, const PublicTable& q,
                               const Scalar& c);

// Appends a scalar that is published from now on, after one space unless `out` is empty.
void append_published(Text& out, const Scalar& value);

// The proof that (C1, C2) = (r*g, r*Y + m*g) with m in {0, 1}: commitments (a_j, b_j) and
// challenges and responses (c_j, s_j) of the branches j = 0 and 1, with c0 + c1 the challenge.
struct BitProof {
  Point a0, b0, a1, b1;
  Scalar c0, c1, s0, s1;
};

// `input` holds every item before (C1, C2); the prover adds C1, C2, a0, b0, a1, b1 and hashes.
// `mask` is all ones for m = 1 and 0 for m = 0; a pair whose m is neither gets a proof that
// fails. The scalars returned are published: they are declassified here.
BitProof prove_bit(Curve& curve, const SecretBases& bases, ChallengeInput input, const Point& c1,
                   const Point& c2, const Scalar& r, std::uint32_t mask);

// The items a version's key share challenges begin with, through A1 A2 A3: `first` is the
// Schnorr proof's (its tag first), `second` the Chaum-Pedersen proof's.
struct KeyChallenges {
  std::function<ChallengeInput()> first;
  std::function<ChallengeInput()> second;
};

// keygen's key share and its proof "c s c' s'": a = w*g names x1 of A1 (s = w + c*x1), and
// a' = w'*g, b' = w'*h name x2 of A2 and A3 (s' = w' + c'*x2).
ProvedText prove_key_share(Curve& curve, const Election& election,
                           const std::function<KeyChallenges(const std::vector<Point>&)>& begin);
// "" when the proof holds for the public line; otherwise what fails.
std::string check_key_share(const Election& election, const std::vector<Point>& public_line,
                            const std::vector<Scalar>& proof, const KeyChallenges& begin);

// The items a version's partial decryption challenge of option `option` (from 1) begins with,
// up to A1 exclusive.
using PartialChallenge = std::function<ChallengeInput(std::size_t option)>;

// dec's partial decryption with x1 and its proof, "c s" per option: a = w*g and b = w*C1_i.
ProvedText prove_partial(Curve& curve, const Election& election, const SecretScalar& secret,
                         const std::vector<Point>& aggregate, const PartialChallenge& begin);
// "" when the proof holds against A1 and the aggregate; otherwise the option that fails.
std::string check_partial(const Curve& curve, const Election& election, const Point& a1,
                          const std::vector<Point>& aggregate, const std::vector<Point>& partial,
                          const std::vector<Scalar>& proof, const PartialChallenge& begin);

}  // namespace ectally::proof
