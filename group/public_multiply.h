#pragma once
// Multi-scalar multiplication for public data only: a*P + b*Q, which verifying a proof needs
// and nothing else; nothing a verifier holds is secret. It runs in constant time (the four GLV
// halves share one run of doublings); callers keep to public values so that a faster
// variable-time method may take its place.

#include <openssl/bn.h>

#include "group/curve.h"

namespace ectally {

// sum = a*P + b*Q; a and b are public and taken mod n.
void multiply_sum_public(Point& sum, const Point& p, const BIGNUM* a, const Point& q,
                         const BIGNUM* b);

}  // namespace ectally
