#pragma once
// Sums of many products s_1 P_1 + ... + s_m P_m in variable time, for checking many equations
// at once: every point is public and every scalar public or drawn by the verifier, so the
// sequence of operations may follow their values.

#include <cstddef>

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

// Inputs are taken in slices of about this many halves (a scalar below 2^127 makes one, any
// other two), each summed on its own, so that memory stays bounded however long the input:
// about 85 bytes a half, 11 MB for a whole slice, while a window's buckets stay within one
// core's cache. Longer slices allow wider windows, and so fewer of them, for the same number of
// additions.
inline constexpr std::size_t kMultiMultiplySliceHalves = std::size_t{1} << 17;

// sum of scalars[i]·points[i], variable-time: for public points and public or verifier-drawn
// scalars only. Any point may be the point at infinity and any scalar zero; count 0 gives the
// point at infinity. It holds no state between calls, so calls on different threads may run at
// once; each call runs on the calling thread alone. Its working memory is on the heap, so it may
// throw std::bad_alloc. A few terms share one run of doublings (Straus); more go into buckets
// (Pippenger), on the halves of the GLV split, and a scalar below 2^127, such as a verifier's
// weight, counts as one half.
G1 multi_multiply_var(const Scalar* scalars, const G1* points, std::size_t count);

}  // namespace ectally::field
