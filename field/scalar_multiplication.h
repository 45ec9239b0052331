#pragma once
// k P on G1 for a secret k: the same sequence of field operations and memory accesses for
// every scalar and every point.

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

G1 multiply(const G1& point, const Scalar& k);

// a P + b Q with the four halves of a and b sharing one run of doublings, by the same
// sequence of operations: about 1.35 times the cost of one product instead of two.
G1 multiply_sum(const G1& p, const Scalar& a, const G1& q, const Scalar& b);

}  // namespace ectally::field
