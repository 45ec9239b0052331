#include "election/operations.h"
#include "group/group.h"

namespace ectally {

Text enc(std::istream& params, std::istream& joint_key, std::int32_t choice,
         std::int32_t option_count) {
  Curve curve;
  // One reader for both texts: an empty joint key completes Y from the token and parity of g.
  PointTokenReader reader(curve);
  Point g(curve);
  Point joint(curve);
  reader.read_point(params, g);
  reader.read_point(joint_key, joint);

  Text out;
  if (option_count <= 0) return out;
  const auto options = static_cast<std::size_t>(option_count);
  check_memory(memory_for(options, 2 * (kPointFootprint + kMaxPointText + 1)), "enc");
  reserve_text(out, options * 2 * (kMaxPointText + 1), "enc");

  std::vector<Point> pairs;
  pairs.reserve(2 * options);
  for (std::size_t option = 1; option <= options; ++option) {
    const SecretScalar r = curve.random_scalar();
    pairs.emplace_back(curve);
    curve.multiply(pairs.back(), g, r);
    pairs.emplace_back(curve);
    Point& c2 = pairs.back();
    curve.multiply(c2, joint, r);
    // The choice is compared as given: one outside 1..n marks no option.
    if (static_cast<std::int64_t>(option) == choice) curve.add(c2, c2, g);
  }
  append_points(out, curve, pairs);
  return out;
}

}  // namespace ectally
