#pragma once
// The curve context of one operation call: BN254's group G1 (y^2 = x^3 + 2 over the 254-bit
// prime p, prime order n, cofactor 1) on ectally's own arithmetic (field/), and the call's own
// random generator, which is all the state it holds: points are plain values that any context
// works on. Nothing here is shared between calls, so calls on different threads never meet.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "field/fixed_base.h"
#include "field/g1.h"
#include "group/drbg.h"
#include "group/secret_scalar.h"

namespace ectally {

// When a curve context seeds its random generator: at once, as the plain operations always
// have (when the entropy source fails, that is their first failure), or at its first draw, for
// the calls that may draw nothing and so need no entropy source at all.
enum class Seeding { at_once, at_first_draw };

// An element of G1: the point at infinity, or an affine pair on the curve. Created as the point
// at infinity. The internal form is homogeneous projective (field/g1.h); only writing needs it
// affine.
class Point {
 public:
  Point() = default;

  const field::G1& value() const { return value_; }
  // Whether z is one: true after decompression or affine conversion of a finite point, false
  // after arithmetic. It records how the point was made and lets an addition take the cheaper
  // mixed formula; it never depends on a secret.
  bool is_affine() const { return affine_; }
  void set(const field::G1& value, bool affine) {
    value_ = value;
    affine_ = affine;
  }

 private:
  field::G1 value_ = field::kInfinity;
  bool affine_ = false;
};

// The table of a base for products by secret scalars (field/fixed_base.h): made once, it
// serves every product by that base within one call, each about 0.6 of a product without it.
class BaseTable {
 public:
  explicit BaseTable(const Point& base) : table_(base.value()) {}
  const field::FixedBase& table() const { return table_; }

 private:
  field::FixedBase table_;
};

class Curve {
 public:
  // Sets up the curve and seeds the generator; a seed input is mixed into the seed.
  explicit Curve(std::optional<std::int32_t> seed_input = std::nullopt);
  explicit Curve(Seeding seeding);
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;

  // Group law, constant-time. `sum` may be the same object as either operand.
  void add(Point& sum, const Point& a, const Point& b) const;
  void negate(Point& point) const;
  // k*P by k mod n, with the same sequence of operations for every scalar and point: the
  // scalar may be a secret.
  void multiply(Point& product, const Point& point, const SecretScalar& k) const;
  // k*B from the base's table, in the same way.
  void multiply(Point& product, const BaseTable& base, const SecretScalar& k) const;
  // *products[i] = k[i]*B[i] from the bases' tables for i below count: the points that one
  // product after another gives, several side by side where the processor can
  // (field::FixedBase::multiply_many).
  void multiply_many(Point* const* products, const BaseTable* const* bases,
                     const SecretScalar* const* k, std::size_t count) const;
  bool equal(const Point& a, const Point& b) const;
  bool is_infinity(const Point& point) const;
  void set_infinity(Point& point) const;
  // Converts all points to affine form with one shared field inversion.
  void make_affine(std::vector<Point>& points) const;
  void make_affine(Point& point) const;
  // The same with a variable-time inversion, for points that are public: the tally's search.
  void make_affine_var(std::vector<Point>& points) const;

  // Uniform in [2^255, 2^256), by rejection; never reduced mod n. A draw that seeds the
  // generator fails as seeding at once would.
  SecretScalar random_scalar();
  // x0 uniform below p, then the first x0, x0 + 1, ... with a point; the even y.
  Point random_point();

 private:
  Drbg& drbg();

  std::optional<std::int32_t> seed_input_;
  std::optional<Drbg> drbg_;
};

}  // namespace ectally
