#pragma once
// Combining t partial decryptions made with the shares x'_L of the joint polynomial into the one
// partial decryption that the joint secret would give: Lagrange's interpolation at 0. Only
// public values take part: the indices and the partial decryptions.

#include <cstddef>
#include <string>
#include <vector>

#include "group/curve.h"
#include "proof/scalar.h"

namespace ectally::proof {

// lambda_L = product over M != L of M*(M - L)^-1 mod n, for each L of `indices` (distinct,
// nonzero, and fewer than n; the caller checks).
std::vector<Scalar> lagrange_at_zero(const std::vector<std::size_t>& indices);

struct TrusteePartial {
  std::size_t index = 0;
  std::vector<Point> entries;  // D_L, one per option
};

// The sum of lambda_L*D_L option by option over the first `threshold` partials by index, into
// `combined`; "" or why not: fewer than `threshold` partials, an index 0 or twice, or partials
// of different option counts.
std::string combine_partials(const Curve& curve, std::vector<TrusteePartial> partials,
                             std::size_t threshold, std::vector<Point>& combined);

}  // namespace ectally::proof
