#include "group/public_multiply.h"

#include "field/scalar_multiplication.h"

namespace ectally {

void multiply_sum_public(Point& sum, const Point& p, const field::Scalar& a, const Point& q,
                         const field::Scalar& b) {
  sum.set(field::multiply_sum(p.value(), a, q.value(), b), false);
}

}  // namespace ectally
