// a*P + b*Q in variable time (GLV halves in NAF sharing one run of doublings) against the
// constant-time products and OpenSSL's ladder, on scalars where the halves of the GLV split and
// the reduction mod n meet their edges, on the points where the addition's special cases lie
// (the point at infinity, P = Q, P = -Q), and at every table width.
#include "group/public_multiply.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/reference/bn_scalars.h"
#include "tests/reference/reference_curve.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

constexpr const char* kOrder = "2523648240000001ba344d8000000007ff9f800000000010a10000000000000d";

// Scalars where the split and the digits meet their edges: 0, 1, n - 1 and n (taken mod n),
// (n - 1)/2, lambda and lambda^2 (a half of 0), and a run of ones past 2^127.
const std::vector<std::string> kEdgeScalars = {
    "0",
    "1",
    "2",
    "2523648240000001ba344d8000000007ff9f800000000010a10000000000000c",
    kOrder,
    "1291b24120000000dd1a26c000000003ffcfc000000000085080000000000006",
    "9366c48000000005b696800000000013a700000000000016",
    "252364824000000126cd8900000000024908fffffffffffcf9fffffffffffff6",
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
    "ffffffffffffffffffffffffffffffff",
};

field::Scalar scalar_of(const BIGNUM* value) {
  std::array<unsigned char, 40> bytes{};
  BN_bn2binpad(value, bytes.data(), static_cast<int>(bytes.size()));
  return field::scalar_from_bytes(bytes.data(), bytes.size());
}

class PublicMultiplyTest : public ::testing::Test {
 protected:
  Curve curve;
  reference::ReferenceCurve openssl;
  testing::SeededRandom random{"public multiply"};

  BnPtr random_scalar() {
    std::array<unsigned char, 32> bytes{};
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random.next());
    return BnPtr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
  }

  // a*P + b*Q by the constant-time products and by OpenSSL's ladder, which must agree.
  Point expected_sum(const Point& p, const BIGNUM* a, const Point& q, const BIGNUM* b) {
    Point sum, second;
    reference::multiply(curve, sum, p, a);
    reference::multiply(curve, second, q, b);
    curve.add(sum, sum, second);
    const EcPointPtr p_ref = openssl.from(p), q_ref = openssl.from(q);
    const EcPointPtr sum_ref = openssl.new_point(), second_ref = openssl.new_point();
    openssl.multiply(sum_ref.get(), p_ref.get(), a);
    openssl.multiply(second_ref.get(), q_ref.get(), b);
    openssl.add(sum_ref.get(), sum_ref.get(), second_ref.get());
    EXPECT_TRUE(openssl.equal(openssl.from(sum).get(), sum_ref.get()));
    return sum;
  }

  // Every width of table against the expected sum.
  void check_every_width(const Point& p, const BIGNUM* a, const Point& q, const BIGNUM* b) {
    const Point expected = expected_sum(p, a, q, b);
    const field::Scalar a_mod_n = scalar_of(a), b_mod_n = scalar_of(b);
    for (unsigned width = field::kMinWindowBits; width <= field::kMaxWindowBits; ++width) {
      SCOPED_TRACE("width " + std::to_string(width));
      const std::vector<PublicTable> tables = public_tables_var({&p, &q}, width);
      EXPECT_TRUE(
          curve.equal(sum_of_products_var(tables[0], a_mod_n, tables[1], b_mod_n), expected));
    }
    Point sum;
    multiply_sum_public_var(sum, p, a_mod_n, q, b_mod_n);
    EXPECT_TRUE(curve.equal(sum, expected));
  }
};

TEST(PublicMultiply, SharedDoublingsGiveTheSumOfTwoProducts) {
  Curve curve;
  const Point p = curve.random_point();
  Point q = curve.random_point();
  const char* n = "2523648240000001ba344d8000000007ff9f800000000010a10000000000000d";
  const std::vector<std::pair<std::string, std::string>> scalars = {
      {"0", "0"},
      {"1", "0"},
      {"0", "1"},
      {"1", "1"},
      {n, "2"},
      {"2523648240000001ba344d8000000007ff9f800000000010a10000000000000c", "3"},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", n},
      {"ffffffffffffffffffffffffffffffff", "100000000000000000000000000000000"},
      {"123456789abcdef0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"},
  };
  for (bool same_point : {false, true}) {
    if (same_point) q = p;  // P + P and P - P go through the same formulas
    for (const auto& [a_hex, b_hex] : scalars) {
      SCOPED_TRACE(a_hex + " " + b_hex + (same_point ? " on one point" : ""));
      const BnPtr a = testing::bn_hex(a_hex), b = testing::bn_hex(b_hex);
      Point expected, second, sum;
      reference::multiply(curve, expected, p, a.get());
      reference::multiply(curve, second, q, b.get());
      curve.add(expected, expected, second);
      // Taken mod n first: 2^256 - 1 and n themselves stand for their residues.
      multiply_sum_public_var(sum, p, scalar_of(a.get()), q, scalar_of(b.get()));
      EXPECT_TRUE(curve.equal(sum, expected));
    }
  }
}

TEST_F(PublicMultiplyTest, EdgeScalarsOnThePointsWhereAdditionIsSpecial) {
  const Point p = curve.random_point();
  Point minus_p = p;
  curve.negate(minus_p);
  const Point infinity;
  const struct {
    const char* name;
    const Point& p;
    const Point& q;
  } pairs[] = {
      {"P and Q", p, curve.random_point()},
      {"P and P", p, p},
      {"P and -P", p, minus_p},
      {"P and infinity", p, infinity},
      {"infinity twice", infinity, infinity},
  };
  for (const auto& pair : pairs) {
    for (const std::string& a_hex : kEdgeScalars) {
      for (const std::string& b_hex : {std::string("0"), std::string("1"), std::string(kOrder),
                                       a_hex, std::string(kEdgeScalars[3])}) {
        SCOPED_TRACE(std::string(pair.name) + ": " + a_hex + " " + b_hex);
        const BnPtr a = testing::bn_hex(a_hex), b = testing::bn_hex(b_hex);
        check_every_width(pair.p, a.get(), pair.q, b.get());
      }
    }
  }
}

TEST_F(PublicMultiplyTest, RandomScalarsAndPoints) {
  for (int round = 0; round < 40; ++round) {
    const Point p = curve.random_point(), q = curve.random_point();
    const BnPtr a = random_scalar(), b = random_scalar();
    SCOPED_TRACE(testing::to_hex(a.get()) + " " + testing::to_hex(b.get()));
    check_every_width(p, a.get(), q, b.get());
  }
}

TEST_F(PublicMultiplyTest, ManyTermsShareOneRunOfDoublings) {
  // Tables of different widths in one sum, a repeated point and the point at infinity among them.
  const Point infinity;
  const std::vector<Point> points = {curve.random_point(), curve.random_point(), infinity};
  std::vector<const Point*> terms = {&points[0], &points[1], &points[2], &points[0]};
  std::vector<PublicTable> tables = public_tables_var(terms, 5);
  std::vector<PublicTable> wide = public_tables_var({&points[1]}, 9);
  tables[1] = std::move(wide[0]);
  std::vector<BnPtr> scalars;
  std::vector<field::Scalar> reduced;
  Point expected;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    scalars.push_back(random_scalar());
    reduced.push_back(scalar_of(scalars.back().get()));
    Point product;
    reference::multiply(curve, product, *terms[i], scalars.back().get());
    curve.add(expected, expected, product);
  }
  std::vector<field::PublicTerm> sum_terms;
  for (std::size_t i = 0; i < terms.size(); ++i) sum_terms.push_back({&tables[i], &reduced[i]});
  Point sum;
  sum.set(field::multiply_sum_var(sum_terms.data(), sum_terms.size()), false);
  EXPECT_TRUE(curve.equal(sum, expected));
}

}  // namespace
}  // namespace ectally
