#include "election/operations.h"
#include "group/group.h"

namespace ectally {

Text param(std::int32_t seed_input) {
  Curve curve(seed_input);
  // g is always drawn before h.
  const Point g = curve.random_point();
  const Point h = curve.random_point();
  Text out;
  append_point(out, curve, g);
  out += ' ';
  append_point(out, curve, h);
  return out;
}

}  // namespace ectally
