/*
 * Adapts the field layer's variable-time table building and two-term sums to Point, unwrapping the
 * inputs and wrapping each result.
 */
#include "group/public_multiply.h"

namespace ectally {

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
  // The false flag records that z is not known to be one, so the sum must not be taken as affine.
  sum.set(field::multiply_sum_var(p, a, q, b), false);
  return sum;
}

void multiply_sum_public_var(Point& sum, const Point& p, const field::Scalar& a, const Point& q,
                             const field::Scalar& b) {
  sum.set(field::multiply_sum_var(p.value(), a, q.value(), b), false);
}

}  // namespace ectally
