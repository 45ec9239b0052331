#pragma once
// Multi-scalar multiplication for public data only: a*P + b*Q on an interleaved window method
// whose running time follows the scalars' bits. Verifying a proof needs nothing else, and
// nothing a verifier holds is secret; a secret scalar must go to Curve::multiply instead.

#include <openssl/bn.h>

#include "group/curve.h"

namespace ectally {

// sum = a*P + b*Q in variable time; a and b are public and taken mod n.
void multiply_public_var(const Curve& curve, Point& sum, const Point& p, const BIGNUM* a,
                         const Point& q, const BIGNUM* b);

}  // namespace ectally
