#include "election/cores.h"
#include "election/operations.h"

namespace ectally {

Text combpk(TokenStream& params, TokenStream& public_lines, Seeding seeding) {
  Curve curve(seeding);
  // One reader for both texts: a short list of public lines completes its points from the
  // token and parity read last, the parameter string's included.
  PointTokenReader reader(curve);
  Point g;
  reader.read_point(params, g);

  std::vector<Point> sums(3, Point());
  for (Point& sum : sums) reader.read_point(public_lines, sum);

  Point a1;
  Point a2;
  Point a3;
  while (reader.next_token(public_lines)) {
    reader.finish_point(public_lines, a1);
    reader.read_point(public_lines, a2);
    reader.read_point(public_lines, a3);
    add_public_line(curve, sums, a1, a2, a3);
  }
  return joint_key_text(curve, sums, g);
}

}  // namespace ectally
