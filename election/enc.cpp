#include "election/operations.h"
#include "group/group.h"
#include "group/point_select.h"

namespace ectally {

Text enc(TokenStream& params, TokenStream& joint_key, std::int32_t choice,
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
  Point with_g(curve);
  for (std::size_t option = 1; option <= options; ++option) {
    const SecretScalar r = curve.random_scalar();
    pairs.emplace_back(curve);
    curve.multiply(pairs.back(), g, r);
    pairs.emplace_back(curve);
    Point& c2 = pairs.back();
    curve.multiply(c2, joint, r);
    // Every option computes C2 + g and keeps it under a mask: the choice, the one secret of
    // a ballot, steers no branch. Compared as given, a choice outside 1..n marks no option.
    curve.add(with_g, c2, g);
    select_point(curve, c2, with_g,
                 equal_mask(static_cast<std::uint32_t>(option), static_cast<std::uint32_t>(choice)));
  }
  append_points(out, curve, pairs);
  return out;
}

}  // namespace ectally
