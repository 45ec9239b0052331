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

// n P = O, by doubling and adding along the bits of n with the complete formulas. Every point
// of this curve is of that order (its cofactor is 1), so this holds whenever the equation does;
// it is checked apart all the same, by the group law rather than by the equation.
std::uint64_t of_order_n(const field::G1& a) {
  field::G1 product = field::kInfinity;
  for (int bit = 255; bit >= 0; --bit) {
    product = field::dbl(product);
    const auto at = static_cast<unsigned>(bit);
    if (((field::kN[at / 64] >> (at % 64)) & 1) != 0) product = field::add(product, a);
  }
  return field::is_infinity(product);
}

}  // namespace

void check_in_group(const Point& point, const char* reader) {
  const std::uint64_t curve = on_curve(point.value());
  field::detail::check_holds(curve, reader, "read a point off the curve");
  field::detail::check_holds(of_order_n(point.value()), reader,
                             "read a point whose order is not the group's");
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
