#pragma once
// Multi-scalar multiplication for public data only: a*P + b*Q, which verifying a proof needs
// and nothing else; nothing a verifier holds is secret. It runs in constant time (the four GLV
// halves share one run of doublings); callers keep to public values so that a faster
// variable-time method may take its place.

#include "field/scalar.h"
#include "group/curve.h"

namespace ectally {

// sum = a*P + b*Q for public scalars a and b.
void multiply_sum_public(Point& sum, const Point& p, const field::Scalar& a, const Point& q,
                         const field::Scalar& b);

}  // namespace ectally
