// EC_POINTs_make_affine is deprecated in OpenSSL 3 without a replacement; it is still the only
// way to convert many points with one shared inversion.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "tests/reference/reference_curve.h"

#include <array>

#include "base/library_error.h"
#include "field/fp.h"
#include "group/radix64.h"

namespace ectally::reference {
namespace {

// Lays the limbs out least significant byte first, whatever the byte order of the host: byte 9 is
// bits 8 to 15 of limbs[1].
BnPtr from_limbs(const std::uint64_t (&limbs)[4]) {
  std::array<unsigned char, 32> bytes{};
  for (std::size_t i = 0; i < 32; ++i)
    bytes[i] = static_cast<unsigned char>(limbs[i / 8] >> (8 * (i % 8)));
  BnPtr value(BN_lebin2bn(bytes.data(), 32, nullptr));
  check_alloc(value != nullptr, "reference");
  return value;
}

BnPtr from_word(unsigned long word) {
  BnPtr value(BN_new());
  check_alloc(value && BN_set_word(value.get(), word), "reference");
  return value;
}

// The value must be nonnegative and fit 32 bytes. Shorter values are padded with zeros, longer
// ones make the export return -1 and fail the check. The limbs are cleared because the bytes are
// ORed in.
void to_limbs(const BIGNUM* value, std::uint64_t (&limbs)[4]) {
  std::array<unsigned char, 32> bytes{};
  check_alloc(BN_bn2lebinpad(value, bytes.data(), 32) == 32, "reference");
  for (auto& limb : limbs) limb = 0;
  for (std::size_t i = 0; i < 32; ++i) limbs[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
}

}  // namespace

// The group is built last, in the body, since it needs p, the order and the context to exist
// already.
ReferenceCurve::ReferenceCurve()
    : bn_ctx_(BN_CTX_new()),
      p_(from_limbs(field::kP)),
      order_(from_limbs(field::kN)),
      sqrt_exponent_(BN_new()),
      field_mont_(BN_MONT_CTX_new()) {
  check_alloc(bn_ctx_ && sqrt_exponent_ && field_mont_, "reference");
  // (p + 1) / 4 is exact because BN254's p is 3 mod 4. With p = 7 the exponent would be 2, and 2^2
  // = 4 is indeed a root of 2, as 16 mod 7 = 2. The copy keeps p itself unchanged.
  check_alloc(BN_copy(sqrt_exponent_.get(), p()) && BN_add_word(sqrt_exponent_.get(), 1) &&
                  BN_rshift(sqrt_exponent_.get(), sqrt_exponent_.get(), 2) &&
                  BN_MONT_CTX_set(field_mont_.get(), p(), bn_ctx()) == 1,
              "reference");
  const BnPtr a = from_word(0);
  const BnPtr b = from_word(field::kCurveB);
  group_.reset(EC_GROUP_new_curve_GFp(p(), a.get(), b.get(), bn_ctx()));
  check_alloc(group_ != nullptr, "reference");
  // The generator (-1, 1) is set so that the group knows its order and cofactor, which puts
  // every multiplication on OpenSSL's constant-time ladder.
  BnPtr x(BN_dup(p()));
  const BnPtr y = from_word(1);
  const BnPtr cofactor = from_word(1);
  EcPointPtr generator = new_point();
  // The chain runs left to right, so x is already p - 1, which is -1 in the field, when the
  // coordinates are set. (-1)^3 + 2 = 1 = 1^2 puts the point on the curve.
  check_alloc(
      x && BN_sub_word(x.get(), 1) == 1 &&
          EC_POINT_set_affine_coordinates(group(), generator.get(), x.get(), y.get(), bn_ctx()) ==
              1 &&
          EC_GROUP_set_generator(group_.get(), generator.get(), order(), cofactor.get()) == 1,
      "reference");
}

EcPointPtr ReferenceCurve::new_point() const {
  EcPointPtr point(EC_POINT_new(group()));
  check_alloc(point != nullptr, "reference");
  return point;
}

EcPointPtr ReferenceCurve::copy(const EC_POINT* point) const {
  EcPointPtr out(EC_POINT_dup(point, group()));
  check_alloc(out != nullptr, "reference");
  return out;
}

void ReferenceCurve::add(EC_POINT* sum, const EC_POINT* a, const EC_POINT* b) const {
  check_alloc(EC_POINT_add(group(), sum, a, b, bn_ctx()) == 1, "reference");
}

void ReferenceCurve::negate(EC_POINT* point) const {
  check_alloc(EC_POINT_invert(group(), point, bn_ctx()) == 1, "reference");
}

// k may be negative or beyond the order: BN_nnmod brings it into 0 to n - 1, so -1 becomes n - 1.
// The nullptr is the generator's scalar, which leaves the product to the given point alone.
void ReferenceCurve::multiply(EC_POINT* product, const EC_POINT* point, const BIGNUM* k) const {
  SecretBnPtr reduced(BN_new());
  check_alloc(reduced != nullptr, "reference");
  BN_set_flags(reduced.get(), BN_FLG_CONSTTIME);
  check_alloc(BN_nnmod(reduced.get(), k, order(), bn_ctx()) == 1 &&
                  EC_POINT_mul(group(), product, nullptr, point, reduced.get(), bn_ctx()) == 1,
              "reference");
}

bool ReferenceCurve::equal(const EC_POINT* a, const EC_POINT* b) const {
  const int result = EC_POINT_cmp(group(), a, b, bn_ctx());
  // EC_POINT_cmp gives 0 for equal, 1 for different and -1 for an error, so an error must be
  // caught before the result is read as "different".
  check_alloc(result >= 0, "reference");
  return result == 0;
}

bool ReferenceCurve::is_infinity(const EC_POINT* point) const {
  return EC_POINT_is_at_infinity(group(), point) == 1;
}

bool ReferenceCurve::is_on_curve(const EC_POINT* point) const {
  return EC_POINT_is_on_curve(group(), point, bn_ctx()) == 1;
}

void ReferenceCurve::make_affine(std::vector<EC_POINT*>& points) const {
  if (points.empty()) return;
  check_alloc(EC_POINTs_make_affine(group(), points.size(), points.data(), bn_ctx()) == 1,
              "reference");
}

// Any x is accepted and reduced mod p first. When x^3 + 2 has no root, `into` becomes infinity and
// the result is false.
bool ReferenceCurve::decompress(const BIGNUM* x, int parity, EC_POINT* into) const {
  BN_CTX* ctx = bn_ctx();
  // BN_CTX_get needs an open frame, and the four temporaries are good just as long as it lasts.
  BnCtxFrame frame(ctx);
  BIGNUM* reduced = BN_CTX_get(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  BIGNUM* s = BN_CTX_get(ctx);
  BIGNUM* check = BN_CTX_get(ctx);
  // After one failed BN_CTX_get the later ones fail too, so testing the last pointer covers all
  // four.
  check_alloc(check != nullptr, "reference");
  // BN_mod_add_quick requires both operands to be below p already, which holds for r and for 1.
  // Adding 1 twice gives the curve's constant 2.
  check_alloc(BN_nnmod(reduced, x, p(), ctx) && BN_mod_sqr(r, reduced, p(), ctx) &&
                  BN_mod_mul(r, r, reduced, p(), ctx) &&
                  BN_mod_add_quick(r, r, BN_value_one(), p()) &&
                  BN_mod_add_quick(r, r, BN_value_one(), p()),
              "reference");
  check_alloc(BN_mod_exp_mont(s, r, sqrt_exponent_.get(), p(), ctx, field_mont_.get()) &&
                  BN_mod_sqr(check, s, p(), ctx),
              "reference");
  // The exponentiation yields a number even where no root exists, so it is squared to find out.
  // With p = 7 and r = 3, s = 3^2 mod 7 = 2, and 2^2 = 4 is not 3.
  if (BN_cmp(check, r) != 0) {
    check_alloc(EC_POINT_set_to_infinity(group(), into) == 1, "reference");
    return false;
  }
  // p is odd, so s and p - s have opposite parities and one of them fits. A parity other than 0 or
  // 1 takes p - s whatever s is.
  const bool keep_s = (parity == 0 || parity == 1) && BN_is_odd(s) == (parity == 1);
  if (!keep_s) check_alloc(BN_sub(s, p(), s), "reference");
  check_alloc(EC_POINT_set_affine_coordinates(group(), into, reduced, s, ctx) == 1, "reference");
  return true;
}

void ReferenceCurve::append_point(Text& out, const EC_POINT* point) const {
  // Infinity has no affine coordinates; it is written as an empty x followed by parity 0.
  if (is_infinity(point)) {
    out += " 0";
    return;
  }
  BnCtxFrame frame(bn_ctx());
  BIGNUM* x = BN_CTX_get(bn_ctx());
  BIGNUM* y = BN_CTX_get(bn_ctx());
  check_alloc(y != nullptr && EC_POINT_get_affine_coordinates(group(), point, x, y, bn_ctx()) == 1,
              "reference");
  append_radix64(out, x);
  out += BN_is_odd(y) ? " 1" : " 0";
}

EcPointPtr ReferenceCurve::from(const Point& point) const {
  EcPointPtr out = new_point();
  // new_point already stands at infinity, and converting such a point to affine form would mean
  // dividing by zero.
  if (field::is_infinity(point.value())) return out;
  // The argument is const, so a copy is brought to affine form before its x and y are read.
  field::G1 affine = point.value();
  field::Fp scratch;
  field::to_affine(&affine, &scratch, 1);
  std::uint64_t x[4];
  std::uint64_t y[4];
  field::to_integer(affine.x, x);
  field::to_integer(affine.y, y);
  const BnPtr bx = from_limbs(x);
  const BnPtr by = from_limbs(y);
  check_alloc(
      EC_POINT_set_affine_coordinates(group(), out.get(), bx.get(), by.get(), bn_ctx()) == 1,
      "reference");
  return out;
}

Point ReferenceCurve::to(const EC_POINT* point) const {
  Point out;
  if (is_infinity(point)) return out;
  BnCtxFrame frame(bn_ctx());
  BIGNUM* x = BN_CTX_get(bn_ctx());
  BIGNUM* y = BN_CTX_get(bn_ctx());
  check_alloc(y != nullptr && EC_POINT_get_affine_coordinates(group(), point, x, y, bn_ctx()) == 1,
              "reference");
  std::uint64_t x_limbs[4];
  std::uint64_t y_limbs[4];
  to_limbs(x, x_limbs);
  to_limbs(y, y_limbs);
  // The coordinates are affine, so the third one is the field's one.
  out.set(field::G1{field::from_integer(x_limbs), field::from_integer(y_limbs), field::kOne}, true);
  return out;
}

}  // namespace ectally::reference
