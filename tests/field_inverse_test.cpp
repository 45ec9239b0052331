// Both divstep inversions against Fermat's a^(p-2), on random values below 2p and on the
// values where the divsteps take their longest or shortest paths or the sign of f flips.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/fp.h"
#include "tests/seeded_random.h"

namespace ectally {
namespace {

using field::Fp;
namespace detail = field::detail;

// Inverts edge values and seeded random ones in three ways and requires both divstep results to
// match the exponentiation a^(p-2) limb for limb. Inputs lie below 2p, so one residue can be held
// in two forms; results therefore pass through canonical before the memcmp, which would otherwise
// tell p from 0. The product with the input and the zero checks then test the inverses without
// relying on Fermat.
bool same(const Fp& a, const Fp& b) { return std::memcmp(a.limb, b.limb, sizeof a.limb) == 0; }

// Held values (below 2p, so p and 2p - 1 stand for 0 and p - 1) and Montgomery forms.
std::vector<Fp> edge_values() {
  const std::uint64_t all = ~std::uint64_t{0};
  const Fp p{{field::kP[0], field::kP[1], field::kP[2], field::kP[3]}};
  std::vector<Fp> values = {Fp{{0, 0, 0, 0}},
                            p,
                            Fp{{1, 0, 0, 0}},
                            Fp{{2, 0, 0, 0}},
                            Fp{{3, 0, 0, 0}},
                            field::kOne,
                            field::neg(field::kOne),
                            field::kR2,
                            field::kR3,
                            Fp{{field::kP[0] - 1, field::kP[1], field::kP[2], field::kP[3]}},
                            Fp{{field::kP[0] + 1, field::kP[1], field::kP[2], field::kP[3]}},
                            Fp{{field::k2P[0] - 1, field::k2P[1], field::k2P[2], field::k2P[3]}},
                            Fp{{all, all, all, field::kP[3] >> 1}},
                            Fp{{0, 0, 0, std::uint64_t{1} << 60}},
                            Fp{{0, 0, std::uint64_t{1} << 63, 0}}};
  // Each power is one bit, placed by limb and offset: 186 = 2 * 64 + 58 sets bit 58 of limb 2. The
  // highest, 2^250, is still below p.
  for (int shift : {1, 62, 64, 124, 186, 250}) {
    Fp power{{0, 0, 0, 0}};
    power.limb[shift / 64] = std::uint64_t{1} << (shift % 64);
    values.push_back(power);
  }
  return values;
}

TEST(FieldInverse, BothDivstepInversionsAgreeWithFermat) {
  testing::SeededRandom random{"field inverse"};
  std::vector<Fp> values = edge_values();
  for (int i = 0; i < 3000; ++i) {
    Fp v{{random.next(), random.next(), random.next(), random.next() >> 2}};
    values.push_back(detail::subtract_if_not_below(v.limb, field::k2P));
  }
  for (const Fp& a : values) {
    const Fp expected = detail::canonical(field::inverse_fermat(a));
    EXPECT_TRUE(same(detail::canonical(field::inverse(a)), expected))
        << std::hex << a.limb[3] << ' ' << a.limb[2] << ' ' << a.limb[1] << ' ' << a.limb[0];
    EXPECT_TRUE(same(detail::canonical(field::inverse_var(a)), expected))
        << std::hex << a.limb[3] << ' ' << a.limb[2] << ' ' << a.limb[1] << ' ' << a.limb[0];
    // Zero has no inverse, and both 0 and p in the list hold it: each must come back as zero, as
    // 0^(p-2) does. For the rest the product must be kOne, the Montgomery form of 1, not the limbs
    // {1, 0, 0, 0}.
    if (field::is_zero(a) == 0) {
      EXPECT_NE(field::equal(field::mul(a, field::inverse(a)), field::kOne), 0u);
    } else {
      EXPECT_NE(field::is_zero(field::inverse(a)), 0u);
      EXPECT_NE(field::is_zero(field::inverse_var(a)), 0u);
    }
  }
}

}  // namespace
}  // namespace ectally
