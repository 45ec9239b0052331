#include "proof/group_invariants.h"

#ifdef ECTALLY_VERIFY

#include "field/constants.h"
#include "field/fp.h"
#include "field/g1.h"

namespace ectally::proof {

namespace {

// Y^2 Z = X^3 + b Z^3, which the point at infinity (0 : Y : 0) meets too, but not (0 : 0 : 0).
std::uint64_t on_curve(const field::G1& a) {
  using namespace field;
  const Fp b = mul(Fp{{kCurveB, 0, 0, 0}}, kR2);
  const Fp left = mul(sqr(a.y), a.z);
  const Fp right = add(mul(sqr(a.x), a.x), mul(b, mul(sqr(a.z), a.z)));
  return equal(left, right) & ~(is_zero(a.x) & is_zero(a.y) & is_zero(a.z));
}

}  // namespace

void check_in_group(const Point& point, const char* reader) {
  // The curve's cofactor is 1: every point on it is of order n, so the equation is the whole
  // of membership in G1, and no multiplication by n is needed (a curve with a cofactor would
  // need one here).
  field::detail::check_holds(on_curve(point.value()), reader, "read a point off the curve");
}

void check_in_group(const std::vector<Point>& points, const char* reader) {
  for (const Point& point : points) check_in_group(point, reader);
}

void check_election_in_group(const Election& election, const char* reader) {
  check_in_group(election.g, reader);
  check_in_group(election.h, reader);
  check_in_group(election.joint, reader);
}

void check_in_group(const std::vector<BitProof>& proof, const char* reader) {
  for (const BitProof& bit : proof) {
    check_in_group(bit.a0, reader);
    check_in_group(bit.b0, reader);
    check_in_group(bit.a1, reader);
    check_in_group(bit.b1, reader);
  }
}

}  // namespace ectally::proof

#endif
