#include "field/g1.h"

namespace ectally::field {
namespace {

Fp twice(const Fp& a) { return add(a, a); }

// The checking build's test of a point the formulas made: on the curve, Y^2 Z = X^3 + b Z^3,
// which the point at infinity (0 : Y : 0) meets too, and not (0 : 0 : 0), which names no point.
// Other builds compile it out.
G1 checked(const G1& a, const char* operation) {
#ifdef ECTALLY_VERIFY
  const Fp b = mul(Fp{{kCurveB, 0, 0, 0}}, kR2);
  const Fp left = mul(sqr(a.y), a.z);
  const Fp right = add(mul(sqr(a.x), a.x), mul(b, mul(sqr(a.z), a.z)));
  const std::uint64_t nothing = is_zero(a.x) & is_zero(a.y) & is_zero(a.z);
  detail::check_holds(equal(left, right) & ~nothing, operation, "made a point off the curve");
#else
  static_cast<void>(operation);
#endif
  return a;
}

// 3b a, with 3b = 6.
Fp times_3b(const Fp& a) {
  const Fp a2 = twice(a);
  return add(twice(a2), a2);
}

template <Fp (*Invert)(const Fp&)>
void batch_to_affine(G1* points, Fp* scratch, std::size_t count) {
  if (count == 0) return;
  // scratch[i] = z_0 ... z_i, with 1 standing in for the z of the point at infinity.
  Fp product = kOne;
  for (std::size_t i = 0; i < count; ++i) {
    product = mul(product, select(is_infinity(points[i]), kOne, points[i].z));
    scratch[i] = product;
  }
  Fp inverse_of_rest = Invert(product);
  for (std::size_t i = count; i-- > 0;) {
    G1& point = points[i];
    const std::uint64_t infinite = is_infinity(point);
    const Fp z = select(infinite, kOne, point.z);
    const Fp z_inverse = i > 0 ? mul(inverse_of_rest, scratch[i - 1]) : inverse_of_rest;
    inverse_of_rest = mul(inverse_of_rest, z);
    const G1 affine{mul(point.x, z_inverse), mul(point.y, z_inverse), kOne};
    point = checked(select(infinite, kInfinity, affine), "to_affine");
  }
}

}  // namespace

G1 endomorphism(const G1& a) {
  static constexpr Fp kBetaMontgomery = mul(Fp{{kBeta[0], kBeta[1], kBeta[2], kBeta[3]}}, kR2);
  return checked(G1{mul(a.x, kBetaMontgomery), a.y, a.z}, "endomorphism");
}

// The complete formulas: with s = y1 y2 and t = 3b z1 z2,
//   x3 = (x1 y2 + x2 y1)(s - t) - 3b (y1 z2 + y2 z1)(x1 z2 + x2 z1),
//   y3 = (s + t)(s - t) + 9b x1 x2 (x1 z2 + x2 z1),
//   z3 = (y1 z2 + y2 z1)(s + t) + 3 x1 x2 (x1 y2 + x2 y1),
// with the cross sums each found by one multiplication of sums, as (x1 + y1)(x2 + y2) - s - x1 x2.
G1 add(const G1& a, const G1& b) {
  Fp xx = mul(a.x, b.x);
  const Fp yy = mul(a.y, b.y);
  const Fp zz = mul(a.z, b.z);
  const Fp xy_cross = sub(mul(add(a.x, a.y), add(b.x, b.y)), add(xx, yy));
  const Fp yz_cross = sub(mul(add(a.y, a.z), add(b.y, b.z)), add(yy, zz));
  const Fp xz_cross = sub(mul(add(a.x, a.z), add(b.x, b.z)), add(xx, zz));
  const Fp t = times_3b(zz);
  const Fp s_plus_t = add(yy, t);
  const Fp s_minus_t = sub(yy, t);
  xx = add(twice(xx), xx);  // 3 x1 x2
  const Fp xz_3b = times_3b(xz_cross);
  return checked(G1{sub(mul(xy_cross, s_minus_t), mul(yz_cross, xz_3b)),
                    add(mul(s_plus_t, s_minus_t), mul(xz_3b, xx)),
                    add(mul(yz_cross, s_plus_t), mul(xx, xy_cross))},
                 "add");
}

// The same formulas with z2 = 1.
G1 add_affine(const G1& a, const G1& b) {
  detail::check_holds(equal(b.z, kOne), "add_affine", "met a second point that is not affine");
  Fp xx = mul(a.x, b.x);
  const Fp yy = mul(a.y, b.y);
  const Fp xy_cross = sub(mul(add(a.x, a.y), add(b.x, b.y)), add(xx, yy));
  const Fp yz_cross = add(mul(b.y, a.z), a.y);
  const Fp xz_cross = add(mul(b.x, a.z), a.x);
  const Fp t = times_3b(a.z);
  const Fp s_plus_t = add(yy, t);
  const Fp s_minus_t = sub(yy, t);
  xx = add(twice(xx), xx);
  const Fp xz_3b = times_3b(xz_cross);
  return checked(G1{sub(mul(xy_cross, s_minus_t), mul(yz_cross, xz_3b)),
                    add(mul(s_plus_t, s_minus_t), mul(xz_3b, xx)),
                    add(mul(yz_cross, s_plus_t), mul(xx, xy_cross))},
                 "add_affine");
}

// The complete doubling: with s = y^2 and t = 3b z^2,
//   x3 = 2 x y (s - 3t), y3 = (s - 3t)(s + t) + 8 s t, z3 = 8 s y z.
G1 dbl(const G1& a) {
  const Fp yy = sqr(a.y);
  const Fp yy8 = twice(twice(twice(yy)));
  const Fp yz = mul(a.y, a.z);
  const Fp t = times_3b(sqr(a.z));
  const Fp x3_part = mul(t, yy8);  // 8 t y^2
  const Fp s_plus_t = add(yy, t);
  const Fp s_minus_3t = sub(yy, add(twice(t), t));
  const Fp xy = mul(a.x, a.y);
  return checked(
      G1{twice(mul(s_minus_3t, xy)), add(x3_part, mul(s_minus_3t, s_plus_t)), mul(yz, yy8)}, "dbl");
}

std::uint64_t equal(const G1& a, const G1& b) {
  const std::uint64_t same_x = equal(mul(a.x, b.z), mul(b.x, a.z));
  const std::uint64_t same_y = equal(mul(a.y, b.z), mul(b.y, a.z));
  const std::uint64_t a_infinite = is_infinity(a);
  const std::uint64_t b_infinite = is_infinity(b);
  return (a_infinite & b_infinite) | (~a_infinite & ~b_infinite & same_x & same_y);
}

std::uint64_t on_curve_affine(const G1& a) {
  const Fp b = mul(Fp{{kCurveB, 0, 0, 0}}, kR2);
  return equal(sqr(a.y), add(mul(sqr(a.x), a.x), b));
}

void to_affine(G1* points, Fp* scratch, std::size_t count) {
  batch_to_affine<inverse>(points, scratch, count);
}

void to_affine_var(G1* points, Fp* scratch, std::size_t count) {
  batch_to_affine<inverse_var>(points, scratch, count);
}

}  // namespace ectally::field
