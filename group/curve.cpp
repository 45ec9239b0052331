// EC_POINTs_make_affine is deprecated in OpenSSL 3 without a replacement; it is still the only
// way to convert many points with one shared inversion, which aggregation and the tally need.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "group/curve.h"

#include <array>

#include "group/constant_time.h"
#include "group/library_error.h"
#include "group/scalar_reduction.h"

namespace ectally {
namespace {

// p = 36u^4 + 36u^3 + 24u^2 + 6u + 1 and n = 36u^4 + 36u^3 + 18u^2 + 6u + 1 for
// u = -(2^62 + 2^55 + 1).
constexpr char kFieldPrime[] = "2523648240000001ba344d80000000086121000000000013a700000000000013";
constexpr char kGroupOrder[] = "2523648240000001ba344d8000000007ff9f800000000010a10000000000000d";
constexpr unsigned long kCurveB = 2;

BnPtr from_hex(const char* hex) {
  BIGNUM* value = nullptr;
  check_alloc(BN_hex2bn(&value, hex) != 0, "mirvar");
  return BnPtr(value);
}

BnPtr from_word(unsigned long word) {
  BnPtr value(BN_new());
  check_alloc(value && BN_set_word(value.get(), word), "mirvar");
  return value;
}

#if defined(ECTALLY_CTIME_CHECK)
// For the timing check only: a product by a secret scalar is public by design, so its
// coordinates are declassified and the check goes on following the secrets alone.
void declassify_product(const Curve& curve, Point& product) {
  if (curve.is_infinity(product)) return;
  BnPtr x(BN_new()), y(BN_new());
  std::array<unsigned char, 32> x_bytes{}, y_bytes{};
  check_alloc(EC_POINT_get_affine_coordinates(curve.group(), product.get(), x.get(), y.get(),
                                              curve.bn_ctx()) == 1 &&
                  BN_bn2binpad(x.get(), x_bytes.data(), 32) == 32 &&
                  BN_bn2binpad(y.get(), y_bytes.data(), 32) == 32,
              "declassify");
  ct::declassify(x_bytes.data(), x_bytes.size());
  ct::declassify(y_bytes.data(), y_bytes.size());
  check_alloc(BN_bin2bn(x_bytes.data(), 32, x.get()) && BN_bin2bn(y_bytes.data(), 32, y.get()) &&
                  EC_POINT_set_affine_coordinates(curve.group(), product.get(), x.get(), y.get(),
                                                  curve.bn_ctx()) == 1,
              "declassify");
}
#endif

}  // namespace

Point::Point(const Curve& curve) : group_(curve.group()), point_(EC_POINT_new(curve.group())) {
  check_alloc(point_ != nullptr, "epoint_init");
}

Point::Point(const Point& other)
    : group_(other.group_), point_(EC_POINT_dup(other.get(), other.group_)) {
  check_alloc(point_ != nullptr, "epoint_init");
}

Point& Point::operator=(const Point& other) {
  if (this != &other) {
    check_alloc(EC_POINT_copy(point_.get(), other.get()) == 1, "epoint_copy");
    group_ = other.group_;
  }
  return *this;
}

Curve::Curve(std::optional<std::int32_t> seed_input)
    : bn_ctx_(BN_CTX_new()),
      p_(from_hex(kFieldPrime)),
      order_(from_hex(kGroupOrder)),
      sqrt_exponent_(BN_new()),
      field_mont_(BN_MONT_CTX_new()),
      drbg_(seed_input) {
  check_alloc(bn_ctx_ && sqrt_exponent_ && field_mont_, "mirsys");
  check_alloc(BN_copy(sqrt_exponent_.get(), p_.get()) && BN_add_word(sqrt_exponent_.get(), 1) &&
                  BN_rshift(sqrt_exponent_.get(), sqrt_exponent_.get(), 2),
              "mirsys");
  check_alloc(BN_MONT_CTX_set(field_mont_.get(), p_.get(), bn_ctx()) == 1, "mirsys");

  const BnPtr a = from_word(0);
  const BnPtr b = from_word(kCurveB);
  group_.reset(EC_GROUP_new_curve_GFp(p_.get(), a.get(), b.get(), bn_ctx()));
  check_alloc(group_ != nullptr, "ecurve_init");

  // The generator (-1, 1) is never used by the election: it is set so that the group knows its
  // order and cofactor, which puts every multiplication on OpenSSL's constant-time ladder.
  const BnPtr x = from_hex(kFieldPrime);
  check_alloc(BN_sub_word(x.get(), 1) == 1, "ecurve_init");
  const BnPtr y = from_word(1);
  const BnPtr cofactor = from_word(1);
  Point generator(*this);
  check_alloc(
      EC_POINT_set_affine_coordinates(group(), generator.get(), x.get(), y.get(), bn_ctx()) == 1 &&
          EC_GROUP_set_generator(group_.get(), generator.get(), order(), cofactor.get()) == 1,
      "ecurve_init");
}

void Curve::add(Point& sum, const Point& a, const Point& b) const {
  check_alloc(EC_POINT_add(group(), sum.get(), a.get(), b.get(), bn_ctx()) == 1, "ecurve_add");
}

void Curve::negate(Point& point) const {
  check_alloc(EC_POINT_invert(group(), point.get(), bn_ctx()) == 1, "ecurve_sub");
}

void Curve::multiply(Point& product, const Point& point, const BIGNUM* k) const {
  // The ladder is constant-time for scalars below the order only, so the scalar is reduced
  // first, in constant time; the product depends on k mod n alone.
  SecretBnPtr reduced(BN_new());
  check_alloc(reduced != nullptr, "ecurve_mult");
  BN_set_flags(reduced.get(), BN_FLG_CONSTTIME);
  reduce_secret_scalar(reduced.get(), k, order());
  // One point and one scalar, no generator term: OpenSSL then always takes its Montgomery
  // ladder, whatever the scalar's flags.
  check_alloc(
      EC_POINT_mul(group(), product.get(), nullptr, point.get(), reduced.get(), bn_ctx()) == 1,
      "ecurve_mult");
#if defined(ECTALLY_CTIME_CHECK)
  declassify_product(*this, product);
#endif
}

bool Curve::equal(const Point& a, const Point& b) const {
  const int result = EC_POINT_cmp(group(), a.get(), b.get(), bn_ctx());
  check_alloc(result >= 0, "epoint_comp");
  return result == 0;
}

bool Curve::is_infinity(const Point& point) const {
  return EC_POINT_is_at_infinity(group(), point.get()) == 1;
}

void Curve::set_infinity(Point& point) const {
  check_alloc(EC_POINT_set_to_infinity(group(), point.get()) == 1, "epoint_set");
}

void Curve::make_affine(std::vector<Point>& points) const {
  if (points.empty()) return;
  std::vector<EC_POINT*> raw;
  raw.reserve(points.size());
  for (Point& point : points) raw.push_back(point.get());
  check_alloc(EC_POINTs_make_affine(group(), raw.size(), raw.data(), bn_ctx()) == 1, "epoint_norm");
}

void Curve::make_affine(Point& point) const {
  check_alloc(EC_POINT_make_affine(group(), point.get(), bn_ctx()) == 1, "epoint_norm");
}

}  // namespace ectally
