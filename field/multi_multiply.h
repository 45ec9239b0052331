#pragma once
// Sums of many products s_1 P_1 + ... + s_m P_m in variable time, for checking many equations
// at once: every point is public and every scalar public or drawn by the verifier, so the
// sequence of operations may follow their values.

#include <cstddef>

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

// sum of scalars[i]·points[i], variable-time: for public points and public or verifier-drawn
// scalars only. Any point may be the point at infinity and any scalar zero; count 0 gives the
// point at infinity. It holds no state between calls, so calls on different threads may run at
// once; each call runs on the calling thread alone. Memory grows with count only up to a
// bound: long inputs are taken in slices that fit the caches.
G1 multi_multiply_var(const Scalar* scalars, const G1* points, std::size_t count);

}  // namespace ectally::field
