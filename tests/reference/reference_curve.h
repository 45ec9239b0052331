#pragma once
// OpenSSL's generic curve code on BN254's G1, the way ectally computed before it had its own
// arithmetic: the independent second computation that the tests, benchmarks and fuzzers check
// every new operation against. It is never part of the library.

#include <openssl/bn.h>
#include <openssl/ec.h>

#include <string>
#include <vector>

#include "base/openssl_ptr.h"
#include "base/text.h"
#include "group/curve.h"

namespace ectally::reference {

class ReferenceCurve {
 public:
  ReferenceCurve();
  ReferenceCurve(const ReferenceCurve&) = delete;
  ReferenceCurve& operator=(const ReferenceCurve&) = delete;

  const EC_GROUP* group() const { return group_.get(); }
  BN_CTX* bn_ctx() const { return bn_ctx_.get(); }
  const BIGNUM* p() const { return p_.get(); }
  const BIGNUM* order() const { return order_.get(); }

  EcPointPtr new_point() const;  // the point at infinity
  EcPointPtr copy(const EC_POINT* point) const;
  void add(EC_POINT* sum, const EC_POINT* a, const EC_POINT* b) const;
  void negate(EC_POINT* point) const;
  // k*P by OpenSSL's constant-time ladder, after reducing k mod n.
  void multiply(EC_POINT* product, const EC_POINT* point, const BIGNUM* k) const;
  bool equal(const EC_POINT* a, const EC_POINT* b) const;
  bool is_infinity(const EC_POINT* point) const;
  bool is_on_curve(const EC_POINT* point) const;
  void make_affine(std::vector<EC_POINT*>& points) const;
  // x^3 + 2, its root by exponentiation to (p+1)/4, and y by parity, on BIGNUMs.
  bool decompress(const BIGNUM* x, int parity, EC_POINT* into) const;
  // The point token pair.
  void append_point(Text& out, const EC_POINT* point) const;

  // The same point on both sides.
  EcPointPtr from(const Point& point) const;
  Point to(const EC_POINT* point) const;

 private:
  BnCtxPtr bn_ctx_;
  BnPtr p_;
  BnPtr order_;
  BnPtr sqrt_exponent_;
  BnMontPtr field_mont_;
  EcGroupPtr group_;
};

}  // namespace ectally::reference
