#pragma once
// Points of G1 in homogeneous projective coordinates: (x, y, z) stands for the affine point
// (x/z, y/z), and (0, y, 0) with y != 0 for the point at infinity. The formulas are complete
// for a = 0: one sequence of field operations gives every sum, doublings, opposite points and
// the point at infinity included, so the group law is constant-time without special cases.

#include <cstddef>
#include <cstdint>

#include "field/fp.h"

namespace ectally::field {

struct G1 {
  Fp x, y, z;
};

inline constexpr G1 kInfinity{kZero, kOne, kZero};

constexpr std::uint64_t is_infinity(const G1& a) { return is_zero(a.z); }

constexpr G1 select(std::uint64_t mask, const G1& a, const G1& b) {
  return G1{select(mask, a.x, b.x), select(mask, a.y, b.y), select(mask, a.z, b.z)};
}

constexpr G1 neg(const G1& a) { return G1{a.x, neg(a.y), a.z}; }

// -a where mask is all ones, a where it is zero.
constexpr G1 negate_if(std::uint64_t mask, const G1& a) {
  return G1{a.x, select(mask, neg(a.y), a.y), a.z};
}

// lambda * a, by the endomorphism (x, y) -> (beta x, y).
G1 endomorphism(const G1& a);

G1 dbl(const G1& a);
// a + b for any two points.
G1 add(const G1& a, const G1& b);
// a + b where b has z = 1 (an affine point, never the point at infinity).
G1 add_affine(const G1& a, const G1& b);

// All ones when a and b are the same point.
std::uint64_t equal(const G1& a, const G1& b);
// All ones when the affine point a (z = 1) satisfies y^2 = x^3 + b.
std::uint64_t on_curve_affine(const G1& a);

// Brings `count` points to z = 1 with one shared inversion; the point at infinity stays as
// it is. `scratch` holds `count` elements.
void to_affine(G1* points, Fp* scratch, std::size_t count);
// The same with the variable-time inversion, for public points only.
void to_affine_var(G1* points, Fp* scratch, std::size_t count);

}  // namespace ectally::field
