#include "group/point_select.h"

#include "base/constant_time.h"

namespace ectally {

void select_point(Point& target, const Point& source, std::uint32_t mask) {
  const field::G1 chosen = field::select(field::mask_of(mask & 1u), source.value(), target.value());
  // The point chosen is published in the ballot; which one it is stays secret.
  ct::declassify(&chosen, sizeof chosen);
  // Whether z is one is known of both points; it is kept only when both have it.
  target.set(chosen, target.is_affine() && source.is_affine());
}

}  // namespace ectally
