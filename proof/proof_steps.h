#pragma once
// The steps every version of the proofs shares: secret and public products, publishing a
// response, and the disjunctive proof that a pair encrypts 0 or 1. Each version writes the
// results in its own text.

#include <cstdint>

#include "base/text.h"
#include "group/curve.h"
#include "proof/challenge.h"
#include "proof/proofs.h"
#include "proof/scalar.h"

namespace ectally::proof {

// product = k*point with the constant-time multiplication: k may be a secret.
void multiply_secret(const Curve& curve, Point& product, const Point& point, const Scalar& k);

// s*P - c*Q, on public values.
Point response_minus_challenge(const Curve& curve, const Scalar& s, const Point& p, const Scalar& c,
                               const Point& q);

// Appends a scalar that is published from now on, after one space unless `out` is empty.
void append_published(Text& out, const Scalar& value);

// The proof that (C1, C2) = (r*g, r*Y + m*g) with m in {0, 1}: commitments (a_j, b_j) and
// challenges and responses (c_j, s_j) of the branches j = 0 and 1, with c0 + c1 the challenge.
struct BitProof {
  explicit BitProof(const Curve& curve) : a0(curve), b0(curve), a1(curve), b1(curve) {}
  Point a0, b0, a1, b1;
  Scalar c0, c1, s0, s1;
};

// `input` holds every item before (C1, C2); the prover adds C1, C2, a0, b0, a1, b1 and hashes.
// `mask` is all ones for m = 1 and 0 for m = 0; a pair whose m is neither gets a proof that
// fails. The scalars returned are published: they are declassified here.
BitProof prove_bit(Curve& curve, const Election& election, ChallengeInput input, const Point& c1,
                   const Point& c2, const Scalar& r, std::uint32_t mask);

}  // namespace ectally::proof
