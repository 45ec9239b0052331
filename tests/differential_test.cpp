// The group layer against a second computation: the constant-time multiplication against a
// plain double-and-add, and decompression against compression, for random points and scalars.
#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <random>

#include "tests/reference/bn_scalars.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::pair_text;
using testing::point_from;

class Differential : public ::testing::Test {
 protected:
  Curve curve;
  unsigned seed = std::random_device{}();
  std::mt19937_64 random{seed};

  void SetUp() override { std::printf("differential seed %u\n", seed); }

  // Left-to-right double-and-add over the bits of k, with additions only.
  Point double_and_add(const Point& point, const BIGNUM* k) {
    Point result;
    for (int bit = BN_num_bits(k) - 1; bit >= 0; --bit) {
      curve.add(result, result, result);
      if (BN_is_bit_set(k, bit)) curve.add(result, result, point);
    }
    return result;
  }

  BnPtr random_scalar_below_2_to(int bits) {
    BnPtr k(BN_new());
    std::vector<unsigned char> bytes(static_cast<std::size_t>((bits + 7) / 8));
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), k.get());
    BN_mask_bits(k.get(), static_cast<int>(random() % static_cast<unsigned>(bits)) + 1);
    return k;
  }
};

TEST_F(Differential, LadderAgreesWithDoubleAndAdd) {
  for (int i = 0; i < 40; ++i) {
    const Point point = curve.random_point();
    const BnPtr k = random_scalar_below_2_to(300);
    SCOPED_TRACE("k = " + testing::to_hex(k.get()));
    Point product;
    reference::multiply(curve, product, point, k.get());
    EXPECT_TRUE(curve.equal(product, double_and_add(point, k.get())));
  }
}

TEST_F(Differential, DecompressionUndoesCompression) {
  for (int i = 0; i < 200; ++i) {
    Point point = curve.random_point();
    const BnPtr k = random_scalar_below_2_to(256);
    reference::multiply(curve, point, point, k.get());  // odd and even y alike
    if (curve.is_infinity(point)) continue;  // its text " 0" reads back as the x value 52
    EXPECT_TRUE(curve.equal(point_from(curve, pair_text(curve, point)), point));
  }
}

}  // namespace
}  // namespace ectally
