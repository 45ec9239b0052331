#include "election/operations.h"
#include "group/group.h"

namespace ectally {

Text keygen(TokenStream& params) {
  Curve curve;
  PointTokenReader reader(curve);
  Point g(curve);
  Point h(curve);
  reader.read_point(params, g);
  reader.read_point(params, h);

  const SecretScalar x1 = curve.random_scalar();
  const SecretScalar x2 = curve.random_scalar();
  std::vector<Point> shares(3, Point(curve));
  curve.multiply(shares[0], g, x1);
  curve.multiply(shares[1], g, x2);
  curve.multiply(shares[2], h, x2);

  Text out;
  reserve_text(out, 256, "keygen");  // room for it all: no reallocation leaves a copy of x1
  append_points(out, curve, shares);
  out += '\n';
  append_secret_radix64(out, x1);
  return out;
}

}  // namespace ectally
