/*
 * Recovers, option by option, the point that the joint secret would give from enough trustees'
 * partial decryptions. combine_partials first refuses unusable input, then keeps the lowest
 * indices, gets their weights from lagrange_at_zero and adds up the weighted points. The weights
 * hold only for the exact set of indices they were computed from.
 */
#include "proof/threshold_combine.h"

#include <algorithm>

#include "field/constants.h"
#include "group/public_multiply.h"
#include "proof/group_invariants.h"

namespace ectally::proof {
namespace {

// x^(n-2) mod n, which is 1/x for x != 0 since n is prime.
Scalar inverse(const Scalar& x) {
  std::uint64_t exponent[4];
  for (std::size_t i = 0; i < 4; ++i) exponent[i] = field::kN[i];
  exponent[0] -= 2;  // n is odd and its low limb is above 2: no borrow
  Scalar result = small_scalar(1);
  // Square and multiply from the top bit: an exponent of 5, binary 101, would go x, x^2, x^5. An x
  // of 0 gives 0, not an error.
  for (std::size_t bit = 256; bit-- > 0;) {
    result = scalar_mul(result, result);
    if ((exponent[bit / 64] >> (bit % 64)) & 1) result = scalar_mul(result, x);
  }
  return result;
}

}  // namespace

std::vector<Scalar> lagrange_at_zero(const std::vector<std::size_t>& indices) {
  std::vector<Scalar> lambdas;
  lambdas.reserve(indices.size());
  for (const std::size_t l : indices) {
    Scalar numerator = small_scalar(1);
    Scalar denominator = small_scalar(1);
    for (const std::size_t m : indices) {
      // Indices {1, 3} give 3/2 and -1/2; for f(x) = 5 + 2x, 7*3/2 - 11/2 = 5 = f(0). A repeated
      // index would be skipped here unnoticed, so the caller must refuse it first.
      if (m == l) continue;
      numerator = scalar_mul(numerator, small_scalar(m));
      denominator = scalar_mul(denominator, scalar_sub(small_scalar(m), small_scalar(l)));
    }
    lambdas.push_back(scalar_mul(numerator, inverse(denominator)));
  }
  return lambdas;
}

std::string combine_partials(const Curve& curve, std::vector<TrusteePartial> partials,
                             std::size_t threshold, std::vector<Point>& combined) {
  // An empty list would pass the next test with a threshold of 0, and partials[0] would not exist.
  if (threshold == 0) return "a threshold of 0";
  if (partials.size() < threshold)
    return std::to_string(partials.size()) + " partial decryptions where the threshold is " +
           std::to_string(threshold);
  // Sorting puts equal indices side by side for the test below and makes the choice independent of
  // arrival order: of 5, 1, 3 with threshold 2, trustees 1 and 3 are used.
  std::sort(partials.begin(), partials.end(),
            [](const TrusteePartial& a, const TrusteePartial& b) { return a.index < b.index; });
  for (std::size_t i = 0; i < partials.size(); ++i) {
    if (partials[i].index == 0) return "a partial decryption of trustee 0";
    if (i > 0 && partials[i].index == partials[i - 1].index)
      return "two partial decryptions of trustee " + std::to_string(partials[i].index);
    if (partials[i].entries.size() != partials[0].entries.size())
      return "trustee " + std::to_string(partials[i].index) +
             "'s partial decryption has another option count";
  }
  partials.resize(threshold);
  for (const TrusteePartial& partial : partials)
    check_in_group(partial.entries, "combine_partials");
  std::vector<std::size_t> indices;
  for (const TrusteePartial& partial : partials) indices.push_back(partial.index);
  const std::vector<Scalar> lambdas = lagrange_at_zero(indices);

  const std::size_t options = partials[0].entries.size();
  const Scalar one = small_scalar(1);
  combined.assign(options, Point());
  for (std::size_t i = 0; i < options; ++i) {
    Point sum;
    curve.set_infinity(sum);
    for (std::size_t k = 0; k < threshold; ++k) {
      Point next;
      multiply_sum_public_var(next, sum, one, partials[k].entries[i], lambdas[k]);
      sum = next;
    }
    combined[i] = sum;
  }
  return "";
}

}  // namespace ectally::proof
