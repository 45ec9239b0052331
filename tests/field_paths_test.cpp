// The assembly field products, sums and differences against the portable ones, which are the
// reference: on every pair of values where carries and the lazy reduction below 2p go wrong, on
// random values below 2p, and along long chains of dependent products such as exponentiations
// make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "field/fp.h"
#include "field/lanes_target.h"
#include "tests/seeded_random.h"

namespace ectally {
namespace {

#ifdef ECTALLY_FIELD_HAS_ADX

using field::Fp;
namespace detail = field::detail;

constexpr Fp kP{{field::kP[0], field::kP[1], field::kP[2], field::kP[3]}};
constexpr Fp k2P{{field::k2P[0], field::k2P[1], field::k2P[2], field::k2P[3]}};

// v + k for a small k of either sign, as 256-bit integers.
Fp plus(const Fp& v, std::int64_t k) {
  const std::uint64_t sign_extension = k < 0 ? ~std::uint64_t{0} : 0;
  std::uint64_t carry = 0;
  Fp out{};
  out.limb[0] = detail::add_carry(v.limb[0], static_cast<std::uint64_t>(k), carry);
  for (std::size_t i = 1; i < 4; ++i)
    out.limb[i] = detail::add_carry(v.limb[i], sign_extension, carry);
  return out;
}

// Values below 2p held by a field element where carries go wrong.
std::vector<Fp> edge_values() {
  std::vector<Fp> values = {Fp{{0, 0, 0, 0}}, Fp{{1, 0, 0, 0}}, Fp{{2, 0, 0, 0}},
                            field::kOne,      field::kR2,       field::kR3};
  for (std::int64_t k : {-2, -1, 0, 1, 2}) values.push_back(plus(kP, k));
  for (std::int64_t k : {-2, -1}) values.push_back(plus(k2P, k));
  const std::uint64_t all = ~std::uint64_t{0};
  values.push_back(Fp{{all, 0, 0, 0}});
  values.push_back(Fp{{all, all, 0, 0}});
  values.push_back(Fp{{all, all, all, 0}});
  values.push_back(Fp{{all, all, all, field::k2P[3] - 1}});
  values.push_back(Fp{{0, 0, 0, field::k2P[3] - 1}});
  values.push_back(Fp{{0, 0, 0, field::kP[3]}});
  return values;
}

bool same(const Fp& a, const Fp& b) { return std::memcmp(a.limb, b.limb, sizeof a.limb) == 0; }

// A random value below 2p.
Fp random_below_2p(testing::SeededRandom& random) {
  for (;;) {
    Fp v{{random.next(), random.next(), random.next(), random.next() >> 2}};
    if (!same(detail::subtract_if_not_below(v.limb, field::k2P), v)) continue;
    return v;
  }
}

class FieldPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!detail::processor_has_adx()) GTEST_SKIP() << "this processor lacks BMI2 or ADX";
  }
  testing::SeededRandom random{"field paths"};
};

using detail::mul_adx;
using detail::sqr_adx;

void expect_paths_agree(const Fp& a, const Fp& b) {
  const Fp portable = detail::mul_portable(a, b);
  const Fp assembly = mul_adx(a, b);
  EXPECT_TRUE(same(portable, assembly))
      << std::hex << a.limb[3] << ' ' << a.limb[0] << " * " << b.limb[3] << ' ' << b.limb[0];
  EXPECT_TRUE(same(detail::sqr_portable(a), sqr_adx(a)))
      << std::hex << a.limb[3] << ' ' << a.limb[0];
}

TEST_F(FieldPathsTest, ProductsAndSquaresAgreeOnEdgeAndRandomValues) {
  const std::vector<Fp> edges = edge_values();
  for (const Fp& a : edges)
    for (const Fp& b : edges) expect_paths_agree(a, b);
  for (int i = 0; i < 20000; ++i) {
    const Fp a = random_below_2p(random);
    expect_paths_agree(a, random_below_2p(random));
    expect_paths_agree(a, edges[static_cast<std::size_t>(random.next() % edges.size())]);
  }
}

TEST_F(FieldPathsTest, ChainsOfProductsStayBelow2PAndAgree) {
  for (const Fp& start : edge_values()) {
    Fp portable = plus(start, 3);
    Fp assembly = portable;
    const Fp factor = random_below_2p(random);
    for (int i = 0; i < 2000; ++i) {
      portable =
          (i % 3 == 0) ? detail::mul_portable(portable, factor) : detail::sqr_portable(portable);
      assembly = (i % 3 == 0) ? mul_adx(assembly, factor) : sqr_adx(assembly);
      ASSERT_TRUE(same(portable, assembly)) << "step " << i;
      ASSERT_TRUE(same(detail::subtract_if_not_below(assembly.limb, field::k2P), assembly));
    }
  }
}

// The carry-chain sums and differences against the portable ones: every pair of edge values
// (sums that land on 2p - 1, 2p and above, differences that borrow by one), and random ones.
TEST(FieldSumPaths, SumsAndDifferencesAgreeOnEdgeAndRandomValues) {
  const std::vector<Fp> edges = edge_values();
  const auto expect_agree = [](const Fp& a, const Fp& b) {
    EXPECT_TRUE(same(detail::add_reduced(a, b), detail::add_x86(a, b)));
    EXPECT_TRUE(same(detail::sub_portable(a, b), detail::sub_x86(a, b)));
  };
  for (const Fp& a : edges)
    for (const Fp& b : edges) expect_agree(a, b);
  testing::SeededRandom random{"field sums"};
  for (int i = 0; i < 20000; ++i) {
    const Fp a = random_below_2p(random);
    expect_agree(a, random_below_2p(random));
    expect_agree(a, edges[static_cast<std::size_t>(random.next() % edges.size())]);
    expect_agree(a, a);
  }
}

// The test run with ECTALLY_PORTABLE_FIELD=1 must really take the portable path.
TEST(FieldPathChoice, TheEnvironmentForcesThePortablePath) {
  const char* portable = std::getenv("ECTALLY_PORTABLE_FIELD");
  if (portable != nullptr && std::strcmp(portable, "1") == 0) {
    EXPECT_FALSE(detail::adx_chosen());
  } else {
    EXPECT_EQ(detail::adx_chosen(), detail::processor_has_adx());
  }
}

// The run with ECTALLY_NO_IFMA=1 must really leave the lanes out, and only it.
TEST(FieldPathChoice, TheEnvironmentDeclinesTheIfmaLanes) {
  const char* declined = std::getenv("ECTALLY_NO_IFMA");
  if (declined != nullptr && std::strcmp(declined, "1") == 0) {
    EXPECT_FALSE(detail::ifma_chosen());
  } else {
    const bool has_ifma = ECTALLY_HAS_IFMA_LANES && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512ifma");
    EXPECT_EQ(detail::ifma_chosen(), detail::adx_chosen() && has_ifma);
  }
}

#endif

}  // namespace
}  // namespace ectally
