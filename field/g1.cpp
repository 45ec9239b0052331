#include "field/g1.h"

namespace ectally::field {
namespace {

Fp twice(const Fp& a) { return add(a, a); }

}  // namespace

G1 endomorphism(const G1& a) {
  static constexpr Fp kBetaMontgomery = mul(Fp{{kBeta[0], kBeta[1], kBeta[2], kBeta[3]}}, kR2);
  return G1{mul(a.x, kBetaMontgomery), a.y, a.z};
}

G1 dbl(const G1& a) {
  const Fp xx = sqr(a.x);
  const Fp yy = sqr(a.y);
  const Fp yyyy = sqr(yy);
  const Fp d = twice(sub(sub(sqr(add(a.x, yy)), xx), yyyy));  // 4 x y^2
  const Fp e = add(twice(xx), xx);                            // 3 x^2
  const Fp x3 = sub(sqr(e), twice(d));
  const Fp y3 = sub(mul(e, sub(d, x3)), twice(twice(twice(yyyy))));
  const Fp z3 = twice(mul(a.y, a.z));
  return G1{x3, y3, z3};
}

G1 add(const G1& a, const G1& b) {
  const Fp z1z1 = sqr(a.z);
  const Fp z2z2 = sqr(b.z);
  const Fp u1 = mul(a.x, z2z2);
  const Fp u2 = mul(b.x, z1z1);
  const Fp s1 = mul(mul(a.y, b.z), z2z2);
  const Fp s2 = mul(mul(b.y, a.z), z1z1);
  const Fp h = sub(u2, u1);
  const Fp i = sqr(twice(h));
  const Fp j = mul(h, i);
  const Fp r = twice(sub(s2, s1));
  const Fp v = mul(u1, i);
  const Fp x3 = sub(sub(sqr(r), j), twice(v));
  const Fp y3 = sub(mul(r, sub(v, x3)), twice(mul(s1, j)));
  // With h = 0 and r != 0 the points are opposite, and z3 = 0 gives the point at infinity.
  const Fp z3 = mul(sub(sub(sqr(add(a.z, b.z)), z1z1), z2z2), h);
  G1 sum{x3, y3, z3};
  const std::uint64_t same = is_zero(h) & is_zero(r) & ~is_infinity(a) & ~is_infinity(b);
  sum = select(same, dbl(a), sum);
  sum = select(is_infinity(a), b, sum);
  return select(is_infinity(b), a, sum);
}

G1 add_affine(const G1& a, const G1& b) {
  const Fp z1z1 = sqr(a.z);
  const Fp u2 = mul(b.x, z1z1);
  const Fp s2 = mul(mul(b.y, a.z), z1z1);
  const Fp h = sub(u2, a.x);
  const Fp hh = sqr(h);
  const Fp i = twice(twice(hh));
  const Fp j = mul(h, i);
  const Fp r = twice(sub(s2, a.y));
  const Fp v = mul(a.x, i);
  const Fp x3 = sub(sub(sqr(r), j), twice(v));
  const Fp y3 = sub(mul(r, sub(v, x3)), twice(mul(a.y, j)));
  const Fp z3 = sub(sub(sqr(add(a.z, h)), z1z1), hh);
  G1 sum{x3, y3, z3};
  const std::uint64_t same = is_zero(h) & is_zero(r) & ~is_infinity(a);
  sum = select(same, dbl(a), sum);
  return select(is_infinity(a), b, sum);
}

std::uint64_t equal(const G1& a, const G1& b) {
  const Fp z1z1 = sqr(a.z);
  const Fp z2z2 = sqr(b.z);
  const std::uint64_t same_x = equal(mul(a.x, z2z2), mul(b.x, z1z1));
  const std::uint64_t same_y = equal(mul(mul(a.y, b.z), z2z2), mul(mul(b.y, a.z), z1z1));
  const std::uint64_t a_infinite = is_infinity(a);
  const std::uint64_t b_infinite = is_infinity(b);
  return (a_infinite & b_infinite) | (~a_infinite & ~b_infinite & same_x & same_y);
}

std::uint64_t on_curve_affine(const G1& a) {
  const Fp b = mul(Fp{{kCurveB, 0, 0, 0}}, kR2);
  return equal(sqr(a.y), add(mul(sqr(a.x), a.x), b));
}

void to_affine(G1* points, Fp* scratch, std::size_t count) {
  if (count == 0) return;
  // scratch[i] = z_0 ... z_i, with 1 standing in for the z of the point at infinity.
  Fp product = kOne;
  for (std::size_t i = 0; i < count; ++i) {
    product = mul(product, select(is_infinity(points[i]), kOne, points[i].z));
    scratch[i] = product;
  }
  Fp inverse_of_rest = inverse(product);
  for (std::size_t i = count; i-- > 0;) {
    G1& point = points[i];
    const std::uint64_t infinite = is_infinity(point);
    const Fp z = select(infinite, kOne, point.z);
    const Fp z_inverse = i > 0 ? mul(inverse_of_rest, scratch[i - 1]) : inverse_of_rest;
    inverse_of_rest = mul(inverse_of_rest, z);
    const Fp zz = sqr(z_inverse);
    const G1 affine{mul(point.x, zz), mul(point.y, mul(zz, z_inverse)), kOne};
    point = select(infinite, kInfinity, affine);
  }
}

}  // namespace ectally::field
