#include "group/public_multiply.h"

#include <array>

#include "base/library_error.h"
#include "field/scalar_multiplication.h"

namespace ectally {
namespace {

// A public scalar below 2^320, reduced mod n.
field::Scalar reduced(const BIGNUM* k) {
  std::array<unsigned char, 40> bytes{};
  check_alloc(
      !BN_is_negative(k) && BN_bn2lebinpad(k, bytes.data(), static_cast<int>(bytes.size())) >= 0,
      "ecurve_mult");
  field::WideScalar wide{};
  for (std::size_t i = 0; i < bytes.size(); ++i)
    wide.limb[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
  return field::reduce(wide);
}

}  // namespace

void multiply_sum_public(Point& sum, const Point& p, const BIGNUM* a, const Point& q,
                         const BIGNUM* b) {
  sum.set(field::multiply_sum(p.value(), reduced(a), q.value(), reduced(b)), false);
}

}  // namespace ectally
