#include "group/public_multiply.h"

#include <array>

#include "base/library_error.h"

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

std::vector<PublicTable> public_tables_var(const std::vector<const Point*>& points,
                                           unsigned window_bits) {
  std::vector<field::G1> values;
  values.reserve(points.size());
  for (const Point* point : points) values.push_back(point->value());
  return field::public_tables_var(values.data(), values.size(), window_bits);
}

Point sum_of_products_var(const PublicTable& p, const field::Scalar& a, const PublicTable& q,
                          const field::Scalar& b) {
  Point sum;
  sum.set(field::multiply_sum_var(p, a, q, b), false);
  return sum;
}

void multiply_sum_public_var(Point& sum, const Point& p, const BIGNUM* a, const Point& q,
                             const BIGNUM* b) {
  sum.set(field::multiply_sum_var(p.value(), reduced(a), q.value(), reduced(b)), false);
}

}  // namespace ectally
