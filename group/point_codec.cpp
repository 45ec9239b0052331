#include "group/point_codec.h"

#include <array>

#include "base/library_error.h"
#include "base/openssl_ptr.h"
#include "group/radix64.h"

namespace ectally {
namespace {

// x as a field element. Every x read from text is below 2^300: lo + 2^256 hi with hi below
// 2^44 < p, and hi = 0 for every x that was written.
field::Fp field_element(const std::uint64_t (&x)[5]) {
  const std::uint64_t lo[4] = {x[0], x[1], x[2], x[3]};
  if (x[4] == 0) return field::from_integer(lo);
  const std::uint64_t hi[4] = {x[4], 0, 0, 0};
  return field::from_wide_integer(lo, hi);
}

// The field prime p as an integer, for OpenSSL to reduce a BIGNUM by.
BnPtr field_prime() {
  unsigned char big_endian[32];
  for (int limb = 0; limb < 4; ++limb)
    for (int byte = 0; byte < 8; ++byte)
      big_endian[31 - 8 * limb - byte] = static_cast<unsigned char>(field::kP[limb] >> (8 * byte));
  BnPtr p(BN_bin2bn(big_endian, sizeof big_endian, nullptr));
  check_alloc(p != nullptr, "mirvar");
  return p;
}

// The same for a BIGNUM from elsewhere; a negative one, or one too large for five limbs, is
// reduced by OpenSSL first.
field::Fp field_element(const BIGNUM* x) {
  std::array<unsigned char, 40> bytes{};
  if (BN_is_negative(x) || BN_num_bytes(x) > static_cast<int>(bytes.size())) {
    BnPtr reduced(BN_new());
    BnCtxPtr ctx(BN_CTX_new());
    const BnPtr p = field_prime();
    check_alloc(reduced && ctx && BN_nnmod(reduced.get(), x, p.get(), ctx.get()) &&
                    BN_bn2lebinpad(reduced.get(), bytes.data(), 40) == 40,
                "epoint_set");
  } else {
    check_alloc(BN_bn2lebinpad(x, bytes.data(), 40) == 40, "epoint_set");
  }
  std::uint64_t limbs[5] = {};
  for (std::size_t i = 0; i < bytes.size(); ++i)
    limbs[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
  return field_element(limbs);
}

}  // namespace

void append_point(Text& out, const Curve& curve, const Point& point) {
  if (curve.is_infinity(point)) {
    out += " 0";
    return;
  }
  Point affine = point;
  curve.make_affine(affine);
  unsigned char x[32];
  std::uint64_t y[4];
  field::to_big_endian(affine.value().x, x);
  field::to_integer(affine.value().y, y);
  append_radix64(out, x, sizeof x);
  out += (y[0] & 1) != 0 ? " 1" : " 0";
}

void append_points(Text& out, const Curve& curve, std::vector<Point>& points) {
  curve.make_affine(points);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ' ';
    append_point(out, curve, points[i]);
  }
}

bool decompress(const Curve& curve, const BIGNUM* x, int parity, Point& into) {
  return decompress(curve, field_element(x), parity, into);
}

bool decompress(const Curve& curve, const std::uint64_t (&x)[5], int parity, Point& into) {
  return decompress(curve, field_element(x), parity, into);
}

namespace {

// r = x^3 + 2, whose principal root s = r^((p+1)/4) is y or -y. (The root 2 that would stand in
// for p - 2 when r = 4 never arises: 2 is no cube modulo p, so x^3 + 2 is never 4.)
field::Fp curve_right_side(const field::Fp& x) {
  static constexpr field::Fp kB = field::mul(field::Fp{{field::kCurveB, 0, 0, 0}}, field::kR2);
  return field::add(field::mul(field::sqr(x), x), kB);
}

// The point of x whose y is s or -s as `parity` asks.
void set_from_root(const field::Fp& x, const field::Fp& s, int parity, Point& into) {
  std::uint64_t s_integer[4];
  field::to_integer(s, s_integer);
  const bool keep_s = (parity == 0 || parity == 1) && (s_integer[0] & 1) == (parity == 1 ? 1u : 0u);
  into.set(field::G1{x, keep_s ? s : field::neg(s), field::kOne}, true);
}

}  // namespace

bool decompress(const Curve& curve, const field::Fp& x, int parity, Point& into) {
  std::uint64_t is_square = 0;
  const field::Fp s = field::sqrt(curve_right_side(x), is_square);
  if (is_square == 0) {
    curve.set_infinity(into);
    return false;
  }
  set_from_root(x, s, parity, into);
  return true;
}

std::size_t decompress_many(const Curve& curve, const std::uint64_t (*x)[5], const int* parity,
                            std::size_t count, Point* into) {
  // Eight roots a group: sqrt_many takes them side by side where the processor can.
  constexpr std::size_t kStep = 8;
  field::Fp xs[kStep], right[kStep], roots[kStep];
  std::uint64_t is_square[kStep];
  for (std::size_t first = 0; first < count; first += kStep) {
    const std::size_t lanes = count - first < kStep ? count - first : kStep;
    for (std::size_t l = 0; l < lanes; ++l) {
      xs[l] = field_element(x[first + l]);
      right[l] = curve_right_side(xs[l]);
    }
    field::sqrt_many(right, roots, is_square, lanes);
    for (std::size_t l = 0; l < lanes; ++l) {
      if (is_square[l] == 0) {
        curve.set_infinity(into[first + l]);
        return first + l;
      }
      set_from_root(xs[l], roots[l], parity[first + l], into[first + l]);
    }
  }
  return count;
}

}  // namespace ectally
