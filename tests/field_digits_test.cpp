// The field products on 32-bit digits, which the WebAssembly booth runs, checked natively: the
// same 256-bit value as the 64-bit portable products on every pair of values where carries and
// the lazy reduction below 2p go wrong, on random values below 2p and along chains of dependent
// products; and against OpenSSL's a b 2^-256 mod p.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/fp.h"
#include "field/fp_digits32.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using field::Fp;
namespace detail = field::detail;

bool same(const Fp& a, const Fp& b) { return std::memcmp(a.limb, b.limb, sizeof a.limb) == 0; }

bool below_2p(const Fp& a) { return same(detail::subtract_if_not_below(a.limb, field::k2P), a); }

// a + k as 256-bit integers, for a small k of either sign.
Fp plus(const std::uint64_t (&a)[4], std::int64_t k) {
  const std::uint64_t sign_extension = k < 0 ? ~std::uint64_t{0} : 0;
  std::uint64_t carry = 0;
  Fp out{};
  out.limb[0] = detail::add_carry(a[0], static_cast<std::uint64_t>(k), carry);
  for (std::size_t i = 1; i < 4; ++i) out.limb[i] = detail::add_carry(a[i], sign_extension, carry);
  return out;
}

// Values below 2p where a digit's carry or the last row's top digit goes wrong: 0, 1, the
// constants, p and 2p and their neighbours, runs of all-ones digits and single high digits.
std::vector<Fp> edge_values() {
  const std::uint64_t all = ~std::uint64_t{0};
  const std::uint64_t low_digits = 0xffffffff;
  std::vector<Fp> values = {Fp{{0, 0, 0, 0}},
                            Fp{{1, 0, 0, 0}},
                            Fp{{2, 0, 0, 0}},
                            field::kOne,
                            field::kR2,
                            field::kR3,
                            Fp{{low_digits, 0, 0, 0}},
                            Fp{{all, 0, 0, 0}},
                            Fp{{all, all, 0, 0}},
                            Fp{{all, all, all, 0}},
                            Fp{{low_digits << 32, low_digits << 32, low_digits << 32, 0}},
                            Fp{{low_digits, low_digits, low_digits, low_digits}},
                            Fp{{all, all, all, field::k2P[3] - 1}},
                            Fp{{0, 0, 0, field::k2P[3] - 1}},
                            Fp{{0, 0, 0, field::kP[3]}},
                            Fp{{0, 0, 0, std::uint64_t{1} << 32}}};
  for (std::int64_t k : {-2, -1, 0, 1, 2}) values.push_back(plus(field::kP, k));
  for (std::int64_t k : {-2, -1}) values.push_back(plus(field::k2P, k));
  for (const Fp& v : values) EXPECT_TRUE(below_2p(v));
  return values;
}

Fp random_below_2p(testing::SeededRandom& random) {
  for (;;) {
    const Fp v{{random.next(), random.next(), random.next(), random.next() >> 2}};
    if (below_2p(v)) return v;
  }
}

Fp mul32(const Fp& a, const Fp& b) {
  Fp r{};
  detail::mul_digits32(r.limb, a.limb, b.limb);
  return r;
}

Fp sqr32(const Fp& a) {
  Fp r{};
  detail::sqr_digits32(r.limb, a.limb);
  return r;
}

class FieldDigitsTest : public ::testing::Test {
 protected:
  testing::SeededRandom random{"field digits"};

  static void expect_agree(const Fp& a, const Fp& b) {
    EXPECT_TRUE(same(mul32(a, b), detail::mul_portable(a, b)))
        << std::hex << a.limb[3] << ' ' << a.limb[0] << " * " << b.limb[3] << ' ' << b.limb[0];
    EXPECT_TRUE(same(sqr32(a), detail::sqr_portable(a)))
        << std::hex << a.limb[3] << ' ' << a.limb[0];
  }
};

TEST_F(FieldDigitsTest, ProductsAndSquaresEqualThePortableOnesOnEdgeAndRandomValues) {
  const std::vector<Fp> edges = edge_values();
  for (const Fp& a : edges)
    for (const Fp& b : edges) expect_agree(a, b);
  for (int i = 0; i < 20000; ++i) {
    const Fp a = random_below_2p(random);
    expect_agree(a, random_below_2p(random));
    expect_agree(a, edges[static_cast<std::size_t>(random.next() % edges.size())]);
  }
}

TEST_F(FieldDigitsTest, ChainsOfProductsStayBelow2PAndEqualThePortableOnes) {
  for (const Fp& start : edge_values()) {
    Fp portable = start;
    Fp digits = start;
    const Fp factor = random_below_2p(random);
    for (int i = 0; i < 2000; ++i) {
      portable =
          (i % 3 == 0) ? detail::mul_portable(portable, factor) : detail::sqr_portable(portable);
      digits = (i % 3 == 0) ? mul32(digits, factor) : sqr32(digits);
      ASSERT_TRUE(same(portable, digits)) << "step " << i;
      ASSERT_TRUE(below_2p(digits)) << "step " << i;
    }
  }
}

// The raw 256-bit values as OpenSSL integers: the digits' product must be a b 2^-256 mod p.
TEST_F(FieldDigitsTest, ProductsAreMontgomeryProductsModPAsOpenSslComputesThem) {
  BnCtxPtr ctx{BN_CTX_new()};
  const BnPtr p =
      testing::bn_hex("2523648240000001ba344d80000000086121000000000013a700000000000013");
  BnPtr r_inverse(BN_new()), two_256(BN_new());
  BN_set_bit(two_256.get(), 256);
  BN_mod_inverse(r_inverse.get(), two_256.get(), p.get(), ctx.get());
  const auto integer = [](const Fp& a) {
    unsigned char bytes[32];
    for (std::size_t i = 0; i < 32; ++i)
      bytes[i] = static_cast<unsigned char>(a.limb[i / 8] >> (8 * (i % 8)));
    return BnPtr(BN_lebin2bn(bytes, 32, nullptr));
  };
  std::vector<Fp> values = edge_values();
  for (int i = 0; i < 200; ++i) values.push_back(random_below_2p(random));
  BnPtr expected(BN_new()), got(BN_new());
  for (const Fp& a : values) {
    for (const Fp& b : {values[0], values[4], a,
                        values[static_cast<std::size_t>(random.next() % values.size())]}) {
      BN_mod_mul(expected.get(), integer(a).get(), integer(b).get(), p.get(), ctx.get());
      BN_mod_mul(expected.get(), expected.get(), r_inverse.get(), p.get(), ctx.get());
      BN_nnmod(got.get(), integer(mul32(a, b)).get(), p.get(), ctx.get());
      EXPECT_EQ(BN_cmp(got.get(), expected.get()), 0)
          << std::hex << a.limb[3] << ' ' << a.limb[0] << " * " << b.limb[3] << ' ' << b.limb[0];
    }
    BN_mod_sqr(expected.get(), integer(a).get(), p.get(), ctx.get());
    BN_mod_mul(expected.get(), expected.get(), r_inverse.get(), p.get(), ctx.get());
    BN_nnmod(got.get(), integer(sqr32(a)).get(), p.get(), ctx.get());
    EXPECT_EQ(BN_cmp(got.get(), expected.get()), 0) << std::hex << a.limb[3] << ' ' << a.limb[0];
  }
}

}  // namespace
}  // namespace ectally
