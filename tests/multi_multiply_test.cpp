// The variable-time sum of many products against the library's single multiplications added
// up and against OpenSSL's curve code: random lengths, the cases that bucket methods get wrong
// (points at infinity, zero scalars, repeated points, P beside -P, halves of the GLV split that
// vanish or fill their windows) and inputs longer than one slice.
#include "field/multi_multiply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/scalar_multiplication.h"
#include "group/point_codec.h"
#include "tests/reference/reference_curve.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using field::G1;
using field::Scalar;

class MultiMultiplyTest : public ::testing::Test {
 protected:
  Curve curve{Seeding::at_first_draw};
  testing::SeededRandom random{"multi_multiply"};

  Scalar random_scalar() {
    unsigned char bytes[40];
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random.next());
    return field::scalar_from_bytes(bytes, sizeof bytes);
  }

  Scalar small_scalar(std::uint64_t value) {
    Scalar k;
    k.limb[0] = value;
    return k;
  }

  G1 random_affine_point() {
    for (;;) {
      unsigned char bytes[32];
      for (auto& byte : bytes) byte = static_cast<unsigned char>(random.next());
      bytes[0] &= 0x1f;
      const BnPtr x(BN_bin2bn(bytes, sizeof bytes, nullptr));
      Point point;
      if (decompress(curve, x.get(), static_cast<int>(random.next() % 2), point))
        return point.value();
    }
  }

  // Distinct points, cheaply: a walk of steps from a random start, projective (z != 1) except
  // where a fresh affine point is dropped in.
  std::vector<G1> random_points(std::size_t count) {
    std::vector<G1> points;
    G1 walk = random_affine_point();
    const G1 step = random_affine_point();
    for (std::size_t i = 0; i < count; ++i) {
      walk = field::add(walk, step);
      points.push_back(i % 7 == 3 ? random_affine_point() : walk);
    }
    return points;
  }

  static G1 sum_of_products(const std::vector<Scalar>& scalars, const std::vector<G1>& points) {
    G1 sum = field::kInfinity;
    for (std::size_t i = 0; i < points.size(); ++i)
      sum = field::add(sum, field::multiply(points[i], scalars[i]));
    return sum;
  }

  static G1 msm(const std::vector<Scalar>& scalars, const std::vector<G1>& points) {
    return field::multi_multiply_var(scalars.data(), points.data(), points.size());
  }

  static bool same(const G1& a, const G1& b) { return field::equal(a, b) != 0; }
};

BnPtr to_bn(const Scalar& k) {
  unsigned char bytes[32];
  field::scalar_to_bytes(k, bytes);
  return BnPtr(BN_bin2bn(bytes, sizeof bytes, nullptr));
}

TEST_F(MultiMultiplyTest, RandomLengthsAgreeWithSingleProductsAndOpenSsl) {
  std::vector<std::size_t> lengths = {0, 1, 2, 3, 4, 7, 16, 33, 100, 257};
  for (int i = 0; i < 4; ++i) lengths.push_back(random.next() % 3001);
  const std::size_t checked_by_openssl = lengths.back();
  reference::ReferenceCurve openssl;
  for (const std::size_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::vector<G1> points = random_points(length);
    std::vector<Scalar> scalars(length);
    for (Scalar& k : scalars) k = random_scalar();
    const G1 sum = msm(scalars, points);
    EXPECT_TRUE(same(sum, sum_of_products(scalars, points)));
    if (length != checked_by_openssl && length > 16) continue;
    EcPointPtr expected = openssl.new_point();
    for (std::size_t i = 0; i < length; ++i) {
      Point point;
      point.set(points[i], false);
      EcPointPtr product = openssl.new_point();
      openssl.multiply(product.get(), openssl.from(point).get(), to_bn(scalars[i]).get());
      openssl.add(expected.get(), expected.get(), product.get());
    }
    Point ours;
    ours.set(sum, false);
    EXPECT_TRUE(openssl.equal(openssl.from(ours).get(), expected.get()));
  }
}

TEST_F(MultiMultiplyTest, EdgeCasesAgreeWithSingleProducts) {
  const G1 p = random_affine_point();
  const G1 q = random_points(2)[1];  // projective
  const G1 minus_p = field::neg(p);
  const G1 infinity = field::kInfinity;
  const Scalar zero;
  const Scalar one = small_scalar(1);
  const Scalar two = small_scalar(2);
  const Scalar minus_one = field::scalar_negate(one);
  const Scalar a = random_scalar();
  const Scalar b = random_scalar();
  // Small scalars leave the second half of the split zero; lambda = 36u^4 - 1 mod n and its
  // multiples have short first halves.
  const Scalar lambda{{0xa700000000000016, 0xb696800000000013, 0x9366c48000000005, 0}};
  const Scalar lambda_a = field::scalar_mul(lambda, small_scalar(12345));
  // Digits at the edge of every window size: all ones, and the top and bottom bits of a half.
  const Scalar ones_127{{~std::uint64_t{0}, ~std::uint64_t{0} >> 1, 0, 0}};
  const Scalar top_127{{0, std::uint64_t{1} << 62, 0, 0}};
  const Scalar alternating{{0xaaaaaaaaaaaaaaaa, 0x2aaaaaaaaaaaaaaa, 0, 0}};
  const Scalar halfway{{0x8080808080808080, 0x0080808080808080, 0, 0}};

  struct Case {
    const char* name;
    std::vector<Scalar> scalars;
    std::vector<G1> points;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"the point at infinity alone", {a}, {infinity}},
      {"only points at infinity", {a, b, one}, {infinity, infinity, infinity}},
      {"zero scalar", {zero}, {p}},
      {"only zero scalars", {zero, zero}, {p, q}},
      {"one", {one}, {p}},
      {"minus one", {minus_one}, {q}},
      {"P and -P, same scalar", {a, a}, {p, minus_p}},
      {"P and -P, other scalars", {a, b}, {p, minus_p}},
      {"P and -P with one and two", {two, one}, {minus_p, p}},
      {"k P and (n - k) P", {a, field::scalar_negate(a)}, {p, p}},
      {"repeated point", {a, b, one, a}, {p, p, p, p}},
      {"repeated point and scalar", {a, a, a, a, a}, {q, q, q, q, q}},
      {"lambda and its multiples", {lambda, lambda_a, lambda}, {p, q, minus_p}},
      {"window edges", {ones_127, top_127, alternating, halfway}, {p, q, p, q}},
      {"mixed", {zero, a, b, one, a}, {p, infinity, q, minus_p, q}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(same(msm(c.scalars, c.points), sum_of_products(c.scalars, c.points)));
  }
  EXPECT_TRUE(same(msm({a, a}, {p, minus_p}), infinity));
}

// Many terms over a few distinct points, past the slice length: the sum must equal each
// distinct point times the sum of its scalars.
TEST_F(MultiMultiplyTest, LongInputsOverFewPointsSumTheirScalars) {
  const std::vector<G1> distinct = random_points(5);
  const std::size_t slice = field::kMultiMultiplySlice;
  for (const std::size_t length : {slice + 1, 2 * slice + 3}) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::vector<G1> points;
    std::vector<Scalar> scalars;
    std::vector<Scalar> totals(distinct.size());
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t which = random.next() % distinct.size();
      points.push_back(i % 97 == 0 ? field::kInfinity : distinct[which]);
      scalars.push_back(random_scalar());
      if (i % 97 != 0) totals[which] = field::scalar_add(totals[which], scalars.back());
    }
    EXPECT_TRUE(same(msm(scalars, points), sum_of_products(totals, distinct)));
  }
}

}  // namespace
}  // namespace ectally
