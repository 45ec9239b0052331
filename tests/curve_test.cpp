/*
 * Tests the curve context against two kinds of evidence: stored vectors with known answers, and
 * OpenSSL big-number arithmetic reached through the reference curve. Points are mostly compared as
 * their text pair, an x token, a space and a parity digit, so these tests exercise reading and
 * writing of points along with the arithmetic. The fixture gives each of its tests a fresh context
 * and reference curve, while the last two tests build their own contexts because they compare
 * independent generators. Random inputs differ from run to run, so those tests check properties
 * and not fixed values.
 */
#include "group/curve.h"

#include <gtest/gtest.h>

#include <set>
#include <type_traits>

#include "group/point_codec.h"
#include "group/radix64.h"
#include "proof/proofs.h"
#include "tests/reference/bn_scalars.h"
#include "tests/reference/reference_curve.h"
#include "tests/test_support.h"
#include "tests/vectors/known_answers.h"

namespace ectally {
namespace {

using testing::bn_hex;
using testing::pair_text;
using testing::point_from;
using testing::to_hex;

using testing::DecompressVector;
using testing::kDecompressVectors;
using testing::kMultiplyBase;
using testing::kMultiplyVectors;
using testing::kRadixVectors;
using testing::MultiplyVector;
using testing::RadixVector;

class CurveTest : public ::testing::Test {
 protected:
  Curve curve;
  reference::ReferenceCurve openssl;

  // Reads a token into a number without reducing it, so the result may be p or more. The caller
  // owns the returned number.
  BnPtr x_of(const char* token) {
    BnPtr x(BN_new());
    read_radix64(token, x.get());
    return x;
  }
};

TEST_F(CurveTest, ConstantsFollowFromTheCurveParameter) {
  BN_CTX* ctx = openssl.bn_ctx();
  // u = -(2^62 + 2^55 + 1); p = 36u^4 + 36u^3 + 24u^2 + 6u + 1, t = 6u^2 + 1, n = p + 1 - t.
  BnPtr u = bn_hex("-4080000000000001");
  // Evaluates a polynomial at u, lowest power first: power starts at 1 and is multiplied by u
  // after each term. For poly(0, 0, 6, 0, 1) the sum gains 1, then 0, then 6u^2, then nothing.
  // Coefficients must not be negative, since BN_set_word takes an unsigned word; the sign of u
  // enters through power.
  auto poly = [&](long c4, long c3, long c2, long c1, long c0) {
    BnPtr sum(BN_new()), term(BN_new()), power(BN_new()), coefficient(BN_new());
    BN_zero(sum.get());
    BN_one(power.get());
    for (long c : {c0, c1, c2, c3, c4}) {
      BN_set_word(coefficient.get(), static_cast<BN_ULONG>(c));
      BN_mul(term.get(), power.get(), coefficient.get(), ctx);
      BN_add(sum.get(), sum.get(), term.get());
      BN_mul(power.get(), power.get(), u.get(), ctx);
    }
    return sum;
  };
  const BnPtr p = poly(36, 36, 24, 6, 1);
  const BnPtr t = poly(0, 0, 6, 0, 1);
  // Subtracting t from p + 1 changes only two coefficients: 24 - 6 = 18 for u^2 and 1 + 1 - 1 = 1
  // for the constant.
  const BnPtr n = poly(36, 36, 18, 6, 1);
  EXPECT_EQ(to_hex(t.get()), "61818000000000030600000000000007");
  EXPECT_EQ(BN_cmp(openssl.p(), p.get()), 0);
  EXPECT_EQ(BN_cmp(openssl.order(), n.get()), 0);
  // A copy, because the next two steps change it in place and p itself must stay as it is.
  BnPtr n_from_trace(BN_dup(p.get()));
  BN_add_word(n_from_trace.get(), 1);
  BN_sub(n_from_trace.get(), n_from_trace.get(), t.get());
  EXPECT_EQ(BN_cmp(n_from_trace.get(), n.get()), 0);
  EXPECT_EQ(BN_num_bits(openssl.p()), 254);
  EXPECT_EQ(BN_check_prime(openssl.order(), ctx, nullptr), 1);
}

TEST_F(CurveTest, DecompressionMatchesTheKnownPoints) {
  for (const DecompressVector& vector : kDecompressVectors) {
    SCOPED_TRACE(std::string(vector.token) + " " + std::to_string(vector.parity));
    Point point = point_from(curve, "AAA0 0");  // holds a point before: a failure must clear it
    const bool ok = decompress(curve, x_of(vector.token).get(), vector.parity, point);
    EXPECT_EQ(ok, vector.exists);
    if (!vector.exists) {
      EXPECT_TRUE(curve.is_infinity(point));
      continue;
    }
    EXPECT_EQ(testing::y_hex(point), vector.y_hex);
    // A vector's x may exceed p while the point holds it reduced, so the expected x is brought
    // into 0..p-1 before the texts are compared.
    BnPtr reduced(BN_new());
    BN_nnmod(reduced.get(), x_of(vector.token).get(), openssl.p(), openssl.bn_ctx());
    EXPECT_EQ(testing::x_hex(point), to_hex(reduced.get()));
  }
}

TEST_F(CurveTest, XPlusPWritesAsTheTokenOfX) {
  EXPECT_EQ(pair_text(curve, point_from(curve, "ACUjZIJAAAABujRNgAAAAAhhIQAAAAAAE6cAAAAAAABH 0")),
            "AAA0 0");
}

TEST_F(CurveTest, MultiplicationMatchesTheKnownProducts) {
  const Point base = point_from(curve, kMultiplyBase);
  for (const MultiplyVector& vector : kMultiplyVectors) {
    SCOPED_TRACE(vector.k_hex);
    Point product;
    reference::multiply(curve, product, base, bn_hex(vector.k_hex).get());
    EXPECT_EQ(pair_text(curve, product), vector.pair);
  }
}

// A point is a value of its own: nothing about it comes from a curve context, so none is asked
// for, and neither does the election a proof names.
static_assert(!std::is_constructible_v<Point, const Curve&>);
static_assert(std::is_default_constructible_v<proof::Election>);
static_assert(!std::is_constructible_v<proof::Election, const Curve&>);

TEST_F(CurveTest, GroupLaw) {
  const Point p = curve.random_point();
  const Point q = curve.random_point();
  const Point infinity{};

  // negate works in place, so it gets a copy and p stays usable below. Negation keeps x and flips
  // the parity of y, since p is odd and y is not zero.
  Point minus_p = p;
  curve.negate(minus_p);
  const auto p_tokens = testing::split_on_space(pair_text(curve, p));
  const auto minus_tokens = testing::split_on_space(pair_text(curve, minus_p));
  EXPECT_EQ(p_tokens[0], minus_tokens[0]);
  EXPECT_NE(p_tokens[1], minus_tokens[1]);

  Point sum;
  curve.add(sum, p, minus_p);
  EXPECT_TRUE(curve.is_infinity(sum));
  // Infinity has no x, so its text is an empty token followed by " 0".
  EXPECT_EQ(pair_text(curve, sum), " 0");

  Point pq, qp;
  curve.add(pq, p, q);
  curve.add(qp, q, p);
  EXPECT_TRUE(curve.equal(pq, qp));
  curve.add(sum, p, infinity);
  EXPECT_TRUE(curve.equal(sum, p));

  // Adding a point to itself needs the doubling formula, as the ordinary chord slope would be 0/0;
  // the product by 2 gives an independent answer.
  Point doubled, twice;
  curve.add(doubled, p, p);
  reference::multiply(curve, twice, p, bn_hex("2").get());
  EXPECT_TRUE(curve.equal(doubled, twice));

  Point by_n;
  reference::multiply(curve, by_n, p, openssl.order());
  EXPECT_TRUE(curve.is_infinity(by_n));
  Point on_infinity;
  reference::multiply(curve, on_infinity, infinity, bn_hex("12345").get());
  EXPECT_TRUE(curve.is_infinity(on_infinity));

  // The drawn k has 256 bits and n only 254, so k is already above the order before n is added.
  // Both products must agree because n times p is infinity.
  const SecretScalar k = curve.random_scalar();
  BnPtr k_plus_n(BN_new());
  BN_add(k_plus_n.get(), testing::to_bn(k).get(), openssl.order());
  Point by_k, by_k_plus_n;
  curve.multiply(by_k, p, k);
  reference::multiply(curve, by_k_plus_n, p, k_plus_n.get());
  EXPECT_TRUE(curve.equal(by_k, by_k_plus_n));

  EXPECT_TRUE(curve.equal(infinity, Point()));
  EXPECT_FALSE(curve.equal(infinity, p));
  EXPECT_FALSE(curve.equal(p, q));
}

TEST_F(CurveTest, BatchAffineConversionKeepsEveryPointAndTheInfinity) {
  const Point p = curve.random_point();
  std::vector<Point> points;
  std::vector<std::string> expected;
  // The first point is infinity, which has no affine form, so the batch must carry it through
  // without spoiling its neighbours. The multipliers 0 to 4 read the same in hex as in decimal.
  for (int i = 0; i < 5; ++i) {
    points.emplace_back();
    reference::multiply(curve, points.back(), p,
                        bn_hex(std::to_string(i)).get());  // 0*p is the infinity
    // The text is taken before the conversion, so the comparison below shows that make_affine
    // changed the representation and not the point.
    expected.push_back(pair_text(curve, points.back()));
  }
  curve.make_affine(points);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(pair_text(curve, points[i]), expected[i]);
}

TEST_F(CurveTest, RandomScalarsHaveExactly256Bits) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const SecretScalar k = curve.random_scalar();
    EXPECT_EQ(BN_num_bits(testing::to_bn(k).get()), 256);
    Text text;
    append_radix64(text, testing::to_bn(k).get());
    // 44 digits of 6 bits hold 264 bits, 8 more than the scalar. The first digit is therefore 0,
    // 'A', and the second is binary 001xxx, 8 to 15, which is 'I' to 'P'.
    ASSERT_EQ(text.size(), 44u);
    EXPECT_EQ(text[0], 'A');
    EXPECT_TRUE(text[1] >= 'I' && text[1] <= 'P') << text.c_str();
    seen.insert(text.c_str());
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST_F(CurveTest, RandomPointsAreCurvePointsWithEvenY) {
  for (int i = 0; i < 16; ++i) {
    const Point point = curve.random_point();
    EXPECT_TRUE(openssl.is_on_curve(openssl.from(point).get()));
    const std::string pair = pair_text(curve, point);
    EXPECT_EQ(pair.substr(pair.size() - 2), " 0");
    // The x token and parity alone must bring back the same point, y included.
    EXPECT_TRUE(curve.equal(point_from(curve, pair), point));
  }
}

// Equal seed arguments must still give different draws; if the argument fixed the generator's
// state, two contexts would produce the same secrets.
TEST(CurveContext, SeedInputDoesNotMakeDrawsRepeat) {
  Curve first(7);
  Curve second(7);
  EXPECT_NE(pair_text(first, first.random_point()), pair_text(second, second.random_point()));
}

// With seeding put off until the first draw, that draw must still yield a valid point, and two
// such contexts must not start from a common state.
TEST(CurveContext, GeneratorSeededAtTheFirstDrawDrawsAsOneSeededAtOnce) {
  reference::ReferenceCurve openssl;
  Curve first(Seeding::at_first_draw);
  Curve second(Seeding::at_first_draw);
  const Point point = first.random_point();
  EXPECT_TRUE(openssl.is_on_curve(openssl.from(point).get()));
  EXPECT_NE(pair_text(first, point), pair_text(second, second.random_point()));
}

}  // namespace
}  // namespace ectally
