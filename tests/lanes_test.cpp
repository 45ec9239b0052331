// The lane field (field/lanes.h) on both backends against OpenSSL's integers: each function on
// random values and on the edges of the bounds it states (0, 1, p - 1, p, 2p - 1 and the
// largest value it takes), where a carry or a lent limb goes wrong; every result checked
// mod p, below the bound it promises and in normalised limbs; and the two backends giving the
// same limbs.
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstring>
#include <functional>
#include <vector>

#include "field/lanes_target.h"
#include "tests/lane_ops.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::LaneLimbs;
using testing::LaneOps;
using testing::LaneWords;

// The largest value of one 52-bit limb. As an edge value it fills limb 0, so that adding 1 already
// carries into limb 1.
constexpr std::uint64_t kMask52 = (std::uint64_t{1} << 52) - 1;

// Holds the OpenSSL side of the comparison. A test fills lanes with fill(), runs one entry of a
// LaneOps table, and gives expect_lanes() a function that computes the wanted value of a lane with
// BIGNUMs. The context and the random stream are shared by the helpers, so the values a test sees
// depend on the order of its draws.
class LanesTest : public ::testing::Test {
 protected:
  LanesTest() : ctx_(BN_CTX_new()), p_(testing::bn_hex(kPHex)) {}

  // The backends to check: the portable one always, IFMA's where the processor has it.
  static std::vector<LaneOps> backends() {
    std::vector<LaneOps> all = {testing::portable_lane_ops()};
    // The check must come before the call, as running IFMA instructions on a processor without
    // them would end the test program with a signal.
    if (field::detail::ifma_chosen()) all.push_back(testing::ifma_lane_ops());
    return all;
  }

  // The bounds of the lane functions are stated as multiples of p. Five limbs hold values below
  // 2^260, which lies between 110p and 111p, so the largest bound used here, 96p, still fits.
  BnPtr multiple_of_p(unsigned k) const {
    BnPtr out(BN_new());
    BN_copy(out.get(), p_.get());
    BN_mul_word(out.get(), k);
    return out;
  }

  // Eight values below `bound`: the edges first, then random ones.
  void fill(LaneLimbs& limbs, const BIGNUM* bound, int round) {
    for (int l = 0; l < 8; ++l) {
      BnPtr v(BN_new());
      // Edge numbers run on over the rounds: round 0 gives lanes 0 to 6 the values 0 to 6 of the
      // switch and lane 7 a random one. From round 1 on, edge is at least 8 and every lane is
      // random.
      const int edge = round * 8 + l;
      switch (edge) {
        case 0:
          BN_zero(v.get());
          break;
        case 1:
          BN_one(v.get());
          break;
        case 2:
          // One less than the bound is the largest input the caller allows, so this lane tests the
          // stated limit itself.
          BN_copy(v.get(), bound);
          BN_sub_word(v.get(), 1);
          break;
        case 3:
          BN_copy(v.get(), p_.get());
          BN_sub_word(v.get(), 1);
          break;
        case 4:
          BN_copy(v.get(), p_.get());
          break;
        case 5:
          BN_lshift1(v.get(), p_.get());
          BN_sub_word(v.get(), 1);
          break;
        case 6:
          BN_set_word(v.get(), kMask52);
          break;
        default:
          random_below(v.get(), bound);
          break;
      }
      // An edge can lie outside the bound asked for: with a bound of p, cases 4 and 5 give p and
      // 2p - 1. Such lanes get a random value instead, which keeps the input within what the
      // function under test accepts.
      if (BN_cmp(v.get(), bound) >= 0) random_below(v.get(), bound);
      to_limbs(v.get(), limbs, l);
    }
  }

  // The bound must not be zero, since it is the divisor. The 320 random bits are at least 60 more
  // than any bound used here, at most 2^260, so the remainder is very nearly uniform.
  void random_below(BIGNUM* out, const BIGNUM* bound) {
    unsigned char bytes[40];
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random_.next());
    BN_bin2bn(bytes, sizeof bytes, out);
    BN_mod(out, out, bound, ctx_.get());
  }

  // Limb j is bits 52j to 52j + 51 of v. Bits from 260 up would be dropped without notice, so v
  // must be below 2^260.
  static void to_limbs(const BIGNUM* v, LaneLimbs& limbs, int lane) {
    for (int j = 0; j < 5; ++j) {
      BnPtr shifted(BN_new());
      BN_rshift(shifted.get(), v, 52 * j);
      BN_mask_bits(shifted.get(), 52);
      limbs[j][lane] = BN_get_word(shifted.get());
    }
  }

  // Works from the top limb down, shifting by 52 bits and adding. A limb above 52 bits still
  // counts at its full weight, so an unnormalised result keeps its value here and is caught by the
  // limb check in expect_lanes().
  static BnPtr value(const LaneLimbs& limbs, int lane) {
    BnPtr out(BN_new());
    BN_zero(out.get());
    for (int j = 4; j >= 0; --j) {
      BN_lshift(out.get(), out.get(), 52);
      BN_add_word(out.get(), limbs[j][lane]);
    }
    return out;
  }

  // Each lane of `got`: normalised, below `bound`, and equal to `expected(lane)` mod p.
  void expect_lanes(const LaneLimbs& got, const BIGNUM* bound,
                    const std::function<BnPtr(int)>& expected, const char* what,
                    bool bound_included = false) {
    for (int l = 0; l < 8; ++l) {
      SCOPED_TRACE(::testing::Message() << what << ", lane " << l);
      // The top limb is left out because the bound covers it: the bounds passed in are below
      // 2^260, so a value under them leaves limb 4 below 2^52.
      for (int j = 0; j < 4; ++j) EXPECT_EQ(got[j][l] >> 52, 0u) << "limb " << j;
      const BnPtr v = value(got, l);
      // BN_cmp gives -1, 0 or 1. Comparing it with 1 instead of 0 also lets equality through.
      EXPECT_LT(BN_cmp(v.get(), bound), bound_included ? 1 : 0) << testing::to_hex(v.get());
      const BnPtr want = expected(l);
      BnPtr difference(BN_new());
      // The wanted value may be negative or above p, as with a plain a - b, because the difference
      // is brought into 0 to p - 1 before the test for zero.
      BN_mod_sub(difference.get(), v.get(), want.get(), p_.get(), ctx_.get());
      EXPECT_TRUE(BN_is_zero(difference.get())) << testing::to_hex(v.get());
    }
  }

  BnPtr mod_p(const BIGNUM* v) const {
    BnPtr out(BN_new());
    BN_nnmod(out.get(), v, p_.get(), ctx_.get());
    return out;
  }

  // v 2^shift mod p, for a shift of either sign.
  BnPtr times_power_of_two(const BIGNUM* v, int shift) const {
    BnPtr factor(BN_new());
    BN_one(factor.get());
    BN_lshift(factor.get(), factor.get(), shift < 0 ? -shift : shift);
    // A negative shift multiplies by the inverse of 2^|shift|, which exists because p is odd.
    if (shift < 0) BN_mod_inverse(factor.get(), factor.get(), p_.get(), ctx_.get());
    BnPtr out(BN_new());
    BN_mod_mul(out.get(), v, factor.get(), p_.get(), ctx_.get());
    return out;
  }

  static constexpr const char* kPHex =
      "2523648240000001ba344d80000000086121000000000013a700000000000013";
  BnCtxPtr ctx_;
  BnPtr p_;
  testing::SeededRandom random_{"lanes"};
};

constexpr int kRounds = 24;

TEST_F(LanesTest, ProductsAndSquaresAtTheirBounds) {
  // The bounds the product states: both inputs below 10p, or one below 2p and one below 55p.
  struct Case {
    unsigned a_bound, b_bound;
  };
  const BnPtr two_p = multiple_of_p(2);
  for (const LaneOps& ops : backends()) {
    SCOPED_TRACE(ops.name);
    // The products of the bounds are at most 110p^2, and 110p is below 2^260. So ab / 2^260 stays
    // below p, which leaves room for one more p under the 2p checked below.
    for (const Case& c : {Case{10, 10}, Case{2, 55}, Case{55, 2}, Case{1, 1}}) {
      const BnPtr a_bound = multiple_of_p(c.a_bound), b_bound = multiple_of_p(c.b_bound);
      for (int round = 0; round < kRounds; ++round) {
        // The alignment puts each row of eight 64-bit words on its own 64-byte boundary, the size
        // of one AVX-512 vector.
        alignas(64) LaneLimbs a, b, got;
        fill(a, a_bound.get(), round);
        // The offset pairs the edges of a, in round 0, with random values of b. The edges of b
        // come in round 23, against random values of a.
        fill(b, b_bound.get(), (round + 1) % kRounds);
        ops.mul(a, b, got);
        expect_lanes(
            got, two_p.get(),
            [&](int l) {
              BnPtr product(BN_new());
              BN_mul(product.get(), value(a, l).get(), value(b, l).get(), ctx_.get());
              // The lane product carries a factor of 2^-260, as Montgomery multiplication over
              // five 52-bit limbs does, so the plain product is scaled in the same way before
              // comparing.
              return times_power_of_two(mod_p(product.get()).get(), -260);
            },
            "mul");
        // Squaring has both inputs at the same bound, so the case of 55p would give 3025p^2, far
        // above what the product allows.
        if (c.a_bound <= 10) {
          ops.sqr(a, got);
          expect_lanes(
              got, two_p.get(),
              [&](int l) {
                BnPtr square(BN_new());
                BN_sqr(square.get(), value(a, l).get(), ctx_.get());
                return times_power_of_two(mod_p(square.get()).get(), -260);
              },
              "sqr");
        }
      }
    }
  }
}

TEST_F(LanesTest, SumsDifferencesAndSmallMultiplesAtTheirBounds) {
  // Bounds are multiples of p. The expected value leaves out the multiple of p that a subtraction
  // adds: for sub<3>, a below 20p and b below 2p give a result below 23p that equals a - b mod p.
  // Functions of one input still have a b_bound of 1, since b is filled anyway and fill() cannot
  // take a bound of zero.
  struct Case {
    const char* name;
    unsigned a_bound, b_bound, out_bound;
    std::function<void(const LaneOps&, const LaneLimbs&, const LaneLimbs&, LaneLimbs&)> run;
    std::function<void(BIGNUM*, const BIGNUM*, const BIGNUM*)> expected;
    bool bound_included = false;  // K p - 0 is K p
  };
  const Case cases[] = {
      {"add", 40, 40, 80, [](const LaneOps& o, auto& a, auto& b, auto& r) { o.add(a, b, r); },
       [](BIGNUM* r, const BIGNUM* a, const BIGNUM* b) { BN_add(r, a, b); }},
      {"sub<3>", 20, 2, 23, [](const LaneOps& o, auto& a, auto& b, auto& r) { o.sub3(a, b, r); },
       [](BIGNUM* r, const BIGNUM* a, const BIGNUM* b) { BN_sub(r, a, b); }},
      {"sub<7>", 20, 6, 27, [](const LaneOps& o, auto& a, auto& b, auto& r) { o.sub7(a, b, r); },
       [](BIGNUM* r, const BIGNUM* a, const BIGNUM* b) { BN_sub(r, a, b); }},
      {"neg<2>", 1, 1, 2, [](const LaneOps& o, auto& a, auto&, auto& r) { o.neg2(a, r); },
       [](BIGNUM* r, const BIGNUM* a, const BIGNUM*) { BN_copy(r, a), BN_set_negative(r, 1); },
       true},
      {"times<3>", 30, 1, 90, [](const LaneOps& o, auto& a, auto&, auto& r) { o.times3(a, r); },
       [](BIGNUM* r, const BIGNUM* a, const BIGNUM*) { BN_copy(r, a), BN_mul_word(r, 3); }},
      {"times<8>", 12, 1, 96, [](const LaneOps& o, auto& a, auto&, auto& r) { o.times8(a, r); },
       [](BIGNUM* r, const BIGNUM* a, const BIGNUM*) { BN_lshift(r, a, 3); }},
      {"canonical", 2, 1, 1, [](const LaneOps& o, auto& a, auto&, auto& r) { o.canonical(a, r); },
       [](BIGNUM* r, const BIGNUM* a, const BIGNUM*) { BN_copy(r, a); }},
  };
  for (const LaneOps& ops : backends()) {
    SCOPED_TRACE(ops.name);
    for (const Case& c : cases) {
      const BnPtr a_bound = multiple_of_p(c.a_bound), b_bound = multiple_of_p(c.b_bound);
      const BnPtr out_bound = multiple_of_p(c.out_bound);
      for (int round = 0; round < kRounds; ++round) {
        alignas(64) LaneLimbs a, b, got;
        fill(a, a_bound.get(), round);
        fill(b, b_bound.get(), (round + 3) % kRounds);
        c.run(ops, a, b, got);
        expect_lanes(
            got, out_bound.get(),
            [&](int l) {
              BnPtr want(BN_new());
              c.expected(want.get(), value(a, l).get(), value(b, l).get());
              return want;
            },
            c.name, c.bound_included);
      }
    }
  }
}

TEST_F(LanesTest, ReductionOfAnyValueBelowTwoToThe260) {
  BnPtr top(BN_new());
  BN_one(top.get());
  BN_lshift(top.get(), top.get(), 260);
  const BnPtr two_p = multiple_of_p(2);
  for (const LaneOps& ops : backends()) {
    SCOPED_TRACE(ops.name);
    for (int round = 0; round < kRounds; ++round) {
      alignas(64) LaneLimbs a, got;
      fill(a, top.get(), round);
      // Round 0 already has 2^260 - 1 in lane 2. This puts it in the last lane too, beside seven
      // random values.
      if (round == 1) {
        for (int j = 0; j < 5; ++j) a[j][7] = kMask52;  // 2^260 - 1
      }
      ops.reduce(a, got);
      expect_lanes(
          got, two_p.get(), [&](int l) { return value(a, l); }, "reduce");
    }
  }
}

TEST_F(LanesTest, IntoAndOutOfTheLanesAndSelections) {
  const BnPtr two_p = multiple_of_p(2);
  const BnPtr to_bound = multiple_of_p(55);
  for (const LaneOps& ops : backends()) {
    SCOPED_TRACE(ops.name);
    for (int round = 0; round < kRounds; ++round) {
      alignas(64) LaneLimbs a, b, got;
      // Elements of the scalar field's form below 2p, into the lanes: their value times 2^4.
      fill(a, two_p.get(), round);
      field::Fp eight[8];
      // Values below 2p take at most 255 bits, so they fit the four 64-bit limbs of an Fp.
      for (int l = 0; l < 8; ++l) testing::to_limbs(value(a, l).get(), eight[l].limb);
      ops.from_fp(eight, got);
      // The factor 2^4 is 2^260 over 2^256, the ranges of five 52-bit limbs and of four 64-bit
      // limbs.
      expect_lanes(
          got, two_p.get(), [&](int l) { return times_power_of_two(value(a, l).get(), 4); },
          "from_fp");
      // Out of the lanes from below 55p: below p, times 2^-4.
      fill(b, to_bound.get(), round);
      ops.to_fp(b, eight);
      for (int l = 0; l < 8; ++l) {
        BnPtr back(BN_new());
        BN_zero(back.get());
        for (int i = 3; i >= 0; --i) {
          BN_lshift(back.get(), back.get(), 64);
          BN_add_word(back.get(), eight[l].limb[i]);
        }
        EXPECT_LT(BN_cmp(back.get(), p_.get()), 0);
        // This compares the numbers themselves and not only their residues, so a result that is
        // right mod p but not fully reduced fails.
        EXPECT_EQ(BN_cmp(back.get(), times_power_of_two(value(b, l).get(), -4).get()), 0);
      }
      // Masks of equality and selections by them, lane by lane.
      alignas(64) LaneWords x, mask;
      // Three possible values on each side make about one lane in three equal, so most masks mix
      // set and clear lanes.
      for (int l = 0; l < 8; ++l) x[l] = random_.next() % 3;
      const std::uint64_t c = random_.next() % 3;
      ops.equal_mask(x, c, mask);
      ops.select(mask, a, b, got);
      for (int l = 0; l < 8; ++l) {
        // A mask word must be all ones or all zeros. The selection then takes a where it is set
        // and b elsewhere, with the limbs unchanged.
        EXPECT_EQ(mask[l], x[l] == c ? ~std::uint64_t{0} : 0);
        for (int j = 0; j < 5; ++j) EXPECT_EQ(got[j][l], x[l] == c ? a[j][l] : b[j][l]);
      }
    }
  }
}

TEST_F(LanesTest, TheBackendsGiveTheSameLimbs) {
  // Without IFMA there is no second backend to run, so the test is skipped and not counted as
  // passed.
  if (!field::detail::ifma_chosen()) GTEST_SKIP() << "this processor lacks AVX-512 IFMA";
  const LaneOps portable = testing::portable_lane_ops();
  const LaneOps ifma = testing::ifma_lane_ops();
  const BnPtr bound = multiple_of_p(10);
  for (int round = 0; round < kRounds; ++round) {
    alignas(64) LaneLimbs a, b, one, other;
    fill(a, bound.get(), round);
    fill(b, bound.get(), (round + 5) % kRounds);
    // Compares raw limbs, which is stricter than equality mod p: v and v + p stand for the same
    // element but differ here. The lambda reads one and other by reference, so each call must
    // follow the two operations that fill them.
    const auto same = [&](const char* what) {
      EXPECT_EQ(std::memcmp(one, other, sizeof one), 0) << what << ", round " << round;
    };
    portable.mul(a, b, one), ifma.mul(a, b, other), same("mul");
    portable.add(a, b, one), ifma.add(a, b, other), same("add");
    portable.sub3(a, a, one), ifma.sub3(a, a, other), same("sub<3>");
    portable.times8(a, one), ifma.times8(a, other), same("times<8>");
    portable.reduce(a, one), ifma.reduce(a, other), same("reduce");
  }
}

}  // namespace
}  // namespace ectally
