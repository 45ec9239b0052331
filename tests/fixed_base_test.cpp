// k*B from a base's table against the variable-base product and OpenSSL's ladder: scalars at
// the edges of the GLV split, the windows and the reduction, digits of 0 in either block, random
// scalars, and a base at infinity.
#include <gtest/gtest.h>

#include <array>

#include "tests/reference/bn_scalars.h"
#include "tests/reference/reference_curve.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

TEST(FixedBase, AgreesWithTheVariableBaseProductAndTheReference) {
  Curve curve;
  reference::ReferenceCurve openssl;
  testing::SeededRandom random("fixed base");
  std::vector<BnPtr> scalars;
  for (const char* hex : {
           "0",
           "1",
           "2",
           "10",
           "11",
           "1f",
           // n - 1, n, n + 1 and 2^256 - 1, taken mod n
           "2523648240000001ba344d8000000007ff9f800000000010a10000000000000c",
           "2523648240000001ba344d8000000007ff9f800000000010a10000000000000d",
           "2523648240000001ba344d8000000007ff9f800000000010a10000000000000e",
           "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
           // lambda (a first half of 0) and 2^65, 2^130 (a single digit in the second block)
           "9366c48000000005b696800000000013a700000000000016",
           "20000000000000000",
           "400000000000000000000000000000000",
           // every window 16 or -16 in the low block, 0 in the high one
           "8421084210842108421",
       })
    scalars.push_back(testing::bn_hex(hex));
  for (int i = 0; i < 24; ++i) {
    std::array<unsigned char, 32> bytes{};
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random.next());
    scalars.emplace_back(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
  }
  const Point infinity;
  for (const Point& base : {curve.random_point(), curve.random_point(), infinity}) {
    const BaseTable table(base);
    const EcPointPtr base_ref = openssl.from(base);
    for (const BnPtr& k : scalars) {
      SCOPED_TRACE(testing::to_hex(k.get()));
      Point expected, product;
      reference::multiply(curve, expected, base, k.get());
      curve.multiply(product, table, testing::from_bn(k.get()));
      EXPECT_TRUE(curve.equal(product, expected));
      const EcPointPtr product_ref = openssl.new_point();
      openssl.multiply(product_ref.get(), base_ref.get(), k.get());
      EXPECT_TRUE(openssl.equal(openssl.from(product).get(), product_ref.get()));
    }
  }
}

}  // namespace
}  // namespace ectally
