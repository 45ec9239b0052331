#include "group/point_codec.h"

#include "group/library_error.h"
#include "group/radix64.h"

namespace ectally {

void append_point(Text& out, const Curve& curve, const Point& point) {
  if (curve.is_infinity(point)) {
    out += " 0";
    return;
  }
  BnCtxFrame frame(curve.bn_ctx());
  BIGNUM* x = BN_CTX_get(curve.bn_ctx());
  BIGNUM* y = BN_CTX_get(curve.bn_ctx());
  check_alloc(y != nullptr && EC_POINT_get_affine_coordinates(curve.group(), point.get(), x, y,
                                                              curve.bn_ctx()) == 1,
              "epoint_get");
  append_radix64(out, x);
  out += BN_is_odd(y) ? " 1" : " 0";
}

void append_points(Text& out, const Curve& curve, std::vector<Point>& points) {
  curve.make_affine(points);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ' ';
    append_point(out, curve, points[i]);
  }
}

bool decompress(const Curve& curve, const BIGNUM* x, int parity, Point& into) {
  BN_CTX* ctx = curve.bn_ctx();
  BnCtxFrame frame(ctx);
  BIGNUM* reduced = BN_CTX_get(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  BIGNUM* s = BN_CTX_get(ctx);
  BIGNUM* check = BN_CTX_get(ctx);
  check_alloc(check != nullptr, "epoint_set");

  // r = x^3 + 2 mod p
  check_alloc(BN_nnmod(reduced, x, curve.p(), ctx) && BN_mod_sqr(r, reduced, curve.p(), ctx) &&
                  BN_mod_mul(r, r, reduced, curve.p(), ctx) &&
                  BN_mod_add_quick(r, r, BN_value_one(), curve.p()) &&
                  BN_mod_add_quick(r, r, BN_value_one(), curve.p()),
              "epoint_set");

  // The principal root s = r^((p+1)/4). (The root 2 that would stand in for p - 2 when r = 4
  // never arises: 2 is no cube modulo p, so x^3 + 2 is never 4.)
  check_alloc(BN_mod_exp_mont(s, r, curve.sqrt_exponent(), curve.p(), ctx, curve.field_mont()) &&
                  BN_mod_sqr(check, s, curve.p(), ctx),
              "epoint_set");
  if (BN_cmp(check, r) != 0) {
    curve.set_infinity(into);
    return false;
  }

  const bool keep_s = (parity == 0 || parity == 1) && BN_is_odd(s) == (parity == 1);
  if (!keep_s) check_alloc(BN_sub(s, curve.p(), s), "epoint_set");
  check_alloc(EC_POINT_set_affine_coordinates(curve.group(), into.get(), reduced, s, ctx) == 1,
              "epoint_set");
  return true;
}

}  // namespace ectally
