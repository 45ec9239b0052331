#include "group/public_multiply.h"

namespace ectally {

void multiply_public_var(const Curve& curve, Point& sum, const Point& p, const BIGNUM* a,
                         const Point& q, const BIGNUM* b) {
  // Two products on the GLV windows, then one addition; the scalars are public, so nothing
  // here needs to hide them, but nothing faster is written yet either.
  Point second(curve);
  curve.multiply(sum, p, a);
  curve.multiply(second, q, b);
  curve.add(sum, sum, second);
}

}  // namespace ectally
