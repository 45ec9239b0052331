// The group G1 on field/ against OpenSSL's curve code (the reference): decompression of every
// kind of x, the group law on random points and on its special cases, and k*P for the scalars
// where reductions and windows go wrong.
#include <gtest/gtest.h>

#include <vector>

#include "tests/reference/reference_curve.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::bn_hex;
using testing::to_hex;

// Runs each operation twice, once with the curve under test and once with OpenSSL, and compares
// the results as points rather than as stored coordinates. The scalars and x values come from one
// seeded generator, so the order of draws decides which inputs a test sees. Base points are built
// by decompression, which makes the other tests rest on the decompression test: if that one fails,
// look there first.
class G1Test : public ::testing::Test {
 protected:
  Curve curve;
  reference::ReferenceCurve openssl;
  testing::SeededRandom random{"g1"};

  // Uniform below 2^bits: whole bytes are drawn, then the surplus top bits are cut off. For 300
  // bits that is 38 bytes, 304 bits, of which 4 are masked away.
  BnPtr random_below_2_to(int bits) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>((bits + 7) / 8));
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random.next());
    BnPtr value(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    BN_mask_bits(value.get(), bits);
    return value;
  }

  // A random point, found by both sides from the same x.
  Point random_point() {
    // Only about half of all x have a point on the curve, so the loop draws until one does, about
    // two rounds on average.
    for (;;) {
      const BnPtr x = random_below_2_to(254);
      Point point;
      const int parity = static_cast<int>(random.next() % 2);
      if (decompress(curve, x.get(), parity, point)) return point;
    }
  }

  // The point a projective result stands for, as the reference sees it.
  bool same(const Point& ours, const EC_POINT* theirs) {
    // Converting first makes the representation irrelevant: a result with z other than 1 equals
    // the same point in affine form.
    return openssl.equal(openssl.from(ours).get(), theirs);
  }
};

TEST_F(G1Test, DecompressionAgreesForEveryKindOfX) {
  std::vector<BnPtr> xs;
  for (const char* hex :
       {"0", "1", "2", "3",
        // p - 1, p, p + 1 and 2p + 3: x >= p is taken mod p
        "2523648240000001ba344d80000000086121000000000013a700000000000012",
        "2523648240000001ba344d80000000086121000000000013a700000000000013",
        "2523648240000001ba344d80000000086121000000000013a700000000000014",
        "4a46c9048000000374689b0000000010c2420000000000274e00000000000029",
        // the largest value a text can hold, 2^300 - 1, and 2^400 + 5 from elsewhere
        "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
        "100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000005"})
    xs.push_back(bn_hex(hex));
  // Even rounds stay near the size of p, odd ones go far above it and so exercise the reduction of
  // x.
  for (int i = 0; i < 64; ++i) xs.push_back(random_below_2_to(i % 2 == 0 ? 254 : 300));
  int found = 0, missing = 0;
  for (const BnPtr& x : xs) {
    // 2 and -1 lie outside the two usual parities; the reference decides what they must give.
    for (int parity : {0, 1, 2, -1}) {
      SCOPED_TRACE(to_hex(x.get()) + " parity " + std::to_string(parity));
      Point ours = curve.random_point();  // a failure must leave the point at infinity
      EcPointPtr theirs = openssl.new_point();
      const bool exists = decompress(curve, x.get(), parity, ours);
      // An assertion, because the comparisons below mean nothing once the two sides disagree on
      // whether a point exists.
      ASSERT_EQ(exists, openssl.decompress(x.get(), parity, theirs.get()));
      EXPECT_EQ(curve.is_infinity(ours), !exists);
      EXPECT_TRUE(same(ours, theirs.get()));
      // The written texts must match too, also for the point at infinity after a failed
      // decompression.
      Text ours_text, theirs_text;
      append_point(ours_text, curve, ours);
      openssl.append_point(theirs_text, theirs.get());
      EXPECT_EQ(std::string(ours_text.c_str()), std::string(theirs_text.c_str()));
      (exists ? found : missing) += 1;
    }
  }
  // Without both counts above zero, agreement could come from a list that reached only one of the
  // two outcomes.
  EXPECT_GT(found, 0);
  EXPECT_GT(missing, 0);  // x = 0 has no point: 2 is no square mod p
}

TEST_F(G1Test, GroupLawAgreesOnRandomPointsAndSpecialCases) {
  const Point infinity;
  for (int i = 0; i < 24; ++i) {
    const Point p = random_point();
    const Point q = random_point();
    // Adding q and then -q returns to p but leaves its coordinates projective. The second addition
    // also writes over its own operand, so it covers add in place.
    Point p_projective;  // the same point as p with z != 1
    curve.add(p_projective, p, q);
    Point minus_q = q;
    curve.negate(minus_q);
    curve.add(p_projective, p_projective, minus_q);
    Point minus_p = p;
    curve.negate(minus_p);

    // Holds references, so the points must outlive the table; they are all locals declared before
    // it.
    struct Case {
      const char* name;
      const Point& a;
      const Point& b;
    };
    // Equal and opposite operands have the same x, where the plain chord formula would divide by
    // zero. The projective rows repeat this with operands whose coordinates differ although the
    // points are equal or opposite.
    const Case cases[] = {
        {"p + q", p, q},
        {"p + p", p, p},
        {"p + -p", p, minus_p},
        {"p + infinity", p, infinity},
        {"infinity + p", infinity, p},
        {"infinity + infinity", infinity, infinity},
        {"projective p + q", p_projective, q},
        {"projective p + projective p", p_projective, p_projective},
        {"projective p + -p", p_projective, minus_p},
        {"-p + projective p", minus_p, p_projective},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Point sum;
      curve.add(sum, c.a, c.b);
      EcPointPtr expected = openssl.new_point();
      openssl.add(expected.get(), openssl.from(c.a).get(), openssl.from(c.b).get());
      EXPECT_TRUE(same(sum, expected.get()));
      EXPECT_EQ(curve.is_infinity(sum), openssl.is_infinity(expected.get()));
    }
    EXPECT_TRUE(curve.equal(p_projective, p));
    // p and -p share their x, so a comparison that ignored y would fail here.
    EXPECT_FALSE(curve.equal(p, minus_p));
    EXPECT_FALSE(curve.equal(p, q));
    EXPECT_FALSE(curve.equal(p_projective, infinity));
    EXPECT_TRUE(curve.equal(infinity, Point()));
  }
}

TEST_F(G1Test, BatchAffineConversionKeepsEveryPoint) {
  std::vector<Point> points;
  std::vector<EcPointPtr> expected;
  const Point base = random_point();
  Point running;
  // The sum is advanced after the push, so entry i is i times base, except that 0, 4 and 8 are
  // infinity: the first, a middle and the last place.
  for (int i = 0; i < 9; ++i) {
    points.push_back(i % 4 == 0 ? Point() : running);  // the point at infinity among them
    expected.push_back(openssl.from(points.back()));
    curve.add(running, running, base);
  }
  // Copied before the first conversion, so that both routines start from the same projective
  // input.
  std::vector<Point> public_points = points;
  curve.make_affine(points);
  curve.make_affine_var(public_points);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_TRUE(same(points[i], expected[i].get())) << i;
    EXPECT_TRUE(same(public_points[i], expected[i].get())) << i;
    // Infinity has no affine form and must not be reported as affine, while every other entry must
    // be.
    EXPECT_EQ(points[i].is_affine(), !curve.is_infinity(points[i]));
  }
}

TEST_F(G1Test, MultiplicationAgreesForEdgeAndRandomScalars) {
  const BnPtr n = bn_hex("2523648240000001ba344d8000000007ff9f800000000010a10000000000000d");
  std::vector<BnPtr> scalars;
  for (const char* hex : {"0", "1", "2", "3", "f", "10", "11"}) scalars.push_back(bn_hex(hex));
  // BN_sub_word takes an unsigned word, so one is added first: offset -1 gives n + 1 - 2 = n - 1,
  // offset 0 gives n, offset 1 gives n + 1.
  for (int offset : {-1, 0, 1}) {
    scalars.emplace_back(BN_dup(n.get()));
    BN_add_word(scalars.back().get(), 1);
    BN_sub_word(scalars.back().get(), static_cast<BN_ULONG>(1 - offset));
  }
  for (int bits : {255, 256, 300, 320}) {
    scalars.emplace_back(BN_new());
    // For 320 no bit is set and the entry stays 0; 2^320 - 1 below is the widest scalar, filling
    // five 64-bit words.
    if (bits < 320) BN_set_bit(scalars.back().get(), bits - 1);  // 2^255 and the like
    scalars.emplace_back(BN_new());
    BN_set_bit(scalars.back().get(), bits);
    BN_sub_word(scalars.back().get(), 1);  // 2^256 - 1 and the like
  }
  for (int i = 0; i < 24; ++i) scalars.push_back(random_below_2_to(i < 12 ? 256 : 320));

  const Point points[] = {random_point(), random_point(), Point()};
  for (const Point& point : points) {
    const EcPointPtr base = openssl.from(point);
    for (const BnPtr& k : scalars) {
      SCOPED_TRACE("k = " + to_hex(k.get()));
      Point product;
      // The scalar is passed unreduced, so values of n and above test the reduction inside the
      // product.
      curve.multiply(product, point, testing::from_bn(k.get()));
      EcPointPtr expected = openssl.new_point();
      openssl.multiply(expected.get(), base.get(), k.get());
      EXPECT_TRUE(same(product, expected.get()));
    }
  }
}

}  // namespace
}  // namespace ectally
