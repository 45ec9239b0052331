#pragma once
// The curve context of one operation call: BN254's group G1 (y^2 = x^3 + 2 over the 254-bit
// prime p, prime order n, cofactor 1), the call's scratch arithmetic context and its own random
// generator. Nothing here is shared between calls, so calls on different threads never meet.

#include <cstdint>
#include <optional>
#include <vector>

#include "group/drbg.h"
#include "group/openssl_ptr.h"

namespace ectally {

class Curve;

// An element of G1: the point at infinity, or an affine pair on the curve. Created as the point
// at infinity. The internal form may be projective; only writing needs it affine.
class Point {
 public:
  explicit Point(const Curve& curve);
  Point(const Point& other);
  Point& operator=(const Point& other);
  Point(Point&&) noexcept = default;
  Point& operator=(Point&&) noexcept = default;

  EC_POINT* get() { return point_.get(); }
  const EC_POINT* get() const { return point_.get(); }

 private:
  const EC_GROUP* group_;
  EcPointPtr point_;
};

class Curve {
 public:
  // Sets up the curve and seeds the generator; a seed input is mixed into the seed.
  explicit Curve(std::optional<std::int32_t> seed_input = std::nullopt);
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;

  const EC_GROUP* group() const { return group_.get(); }
  BN_CTX* bn_ctx() const { return bn_ctx_.get(); }
  const BIGNUM* p() const { return p_.get(); }
  const BIGNUM* order() const { return order_.get(); }
  // (p + 1) / 4: since p = 3 mod 4, r^((p+1)/4) is a square root of every square r.
  const BIGNUM* sqrt_exponent() const { return sqrt_exponent_.get(); }
  BN_MONT_CTX* field_mont() const { return field_mont_.get(); }

  // Group law. `sum` may be the same object as either operand.
  void add(Point& sum, const Point& a, const Point& b) const;
  void negate(Point& point) const;
  // k*P for any k below 2^320, by its value mod n, on OpenSSL's constant-time ladder: the
  // scalar may be a secret.
  void multiply(Point& product, const Point& point, const BIGNUM* k) const;
  bool equal(const Point& a, const Point& b) const;
  bool is_infinity(const Point& point) const;
  void set_infinity(Point& point) const;
  // Converts all points to affine form with one shared field inversion.
  void make_affine(std::vector<Point>& points) const;
  void make_affine(Point& point) const;

  // Uniform in [2^255, 2^256), by rejection; never reduced mod n.
  SecretBnPtr random_scalar();
  // x0 uniform below p, then the first x0, x0 + 1, ... with a point; the even y.
  Point random_point();

 private:
  BnCtxPtr bn_ctx_;
  BnPtr p_;
  BnPtr order_;
  BnPtr sqrt_exponent_;
  BnMontPtr field_mont_;
  EcGroupPtr group_;
  Drbg drbg_;
};

}  // namespace ectally
