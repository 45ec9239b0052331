// a*P + b*Q with shared doublings against two products and an addition, on scalars where the
// halves of the GLV split and the reduction mod n meet their edges.
#include "group/public_multiply.h"

#include <gtest/gtest.h>

#include "tests/reference/bn_scalars.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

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
      Point expected(curve), second(curve), sum(curve);
      reference::multiply(curve, expected, p, a.get());
      reference::multiply(curve, second, q, b.get());
      curve.add(expected, expected, second);
      // Taken mod n first: 2^256 - 1 and n themselves stand for their residues.
      multiply_sum_public(sum, p, field::reduce(testing::from_bn(a.get()).value()), q,
                          field::reduce(testing::from_bn(b.get()).value()));
      EXPECT_TRUE(curve.equal(sum, expected));
    }
  }
}

}  // namespace
}  // namespace ectally
