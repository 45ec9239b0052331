#pragma once
// k P on G1 for a secret k: the same sequence of field operations and memory accesses for
// every scalar and every point.

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

G1 multiply(const G1& point, const Scalar& k);

}  // namespace ectally::field
