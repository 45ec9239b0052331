// EC_POINTs_mul is deprecated in OpenSSL 3 without a replacement; it is still the only call that
// multiplies two points at once, sharing the doublings.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "group/public_multiply.h"

#include "group/library_error.h"

namespace ectally {

void multiply_public_var(const Curve& curve, Point& sum, const Point& p, const BIGNUM* a,
                         const Point& q, const BIGNUM* b) {
  BN_CTX* ctx = curve.bn_ctx();
  BnCtxFrame frame(ctx);
  BIGNUM* reduced_a = BN_CTX_get(ctx);
  BIGNUM* reduced_b = BN_CTX_get(ctx);
  check_alloc(reduced_b != nullptr && BN_nnmod(reduced_a, a, curve.order(), ctx) == 1 &&
                  BN_nnmod(reduced_b, b, curve.order(), ctx) == 1,
              "ecurve_mult");
  const EC_POINT* points[2] = {p.get(), q.get()};
  const BIGNUM* scalars[2] = {reduced_a, reduced_b};
  // Two points and no generator term: OpenSSL takes its windowed multi-scalar method.
  check_alloc(EC_POINTs_mul(curve.group(), sum.get(), nullptr, 2, points, scalars, ctx) == 1,
              "ecurve_mult");
}

}  // namespace ectally
