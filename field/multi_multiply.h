#pragma once
// Sums of many products s_1 P_1 + ... + s_m P_m in variable time, for checking many equations
// at once: every point is public and every scalar public or drawn by the verifier, so the
// sequence of operations may follow their values.

#include <cstddef>

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

// Inputs are taken in slices of at most this many terms, each summed on its own, so that memory
// stays bounded however long the input: about 170 bytes a term, 11 MiB for a whole slice, while
// a window's buckets stay within one core's cache. Longer slices allow wider windows, and so
// fewer of them, for the same number of additions.
inline constexpr std::size_t kMultiMultiplySlice = std::size_t{1} << 16;

// sum of scalars[i]·points[i], variable-time: for public points and public or verifier-drawn
// scalars only. Any point may be the point at infinity and any scalar zero; count 0 gives the
// point at infinity. It holds no state between calls, so calls on different threads may run at
// once; each call runs on the calling thread alone.
G1 multi_multiply_var(const Scalar* scalars, const G1* points, std::size_t count);

}  // namespace ectally::field
