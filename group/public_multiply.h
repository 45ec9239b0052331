#pragma once
// Multi-scalar multiplication for public data only: a*P + b*Q, which verifying a proof needs
// and nothing else; nothing a verifier holds is secret. The name keeps secrets away: it may
// become a variable-time method, which a secret must never reach. Today its four GLV halves
// share one run of doublings.

#include <openssl/bn.h>

#include "group/curve.h"

namespace ectally {

// sum = a*P + b*Q in variable time; a and b are public and taken mod n.
void multiply_public_var(const Curve& curve, Point& sum, const Point& p, const BIGNUM* a,
                         const Point& q, const BIGNUM* b);

}  // namespace ectally
