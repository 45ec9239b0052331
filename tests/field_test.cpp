// The field and scalar arithmetic of field/ against OpenSSL's integers, on random values and on
// the values where carries and reductions go wrong.
#include <gtest/gtest.h>

#include <vector>

#include "field/fp.h"
#include "field/g1.h"
#include "field/scalar.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using field::Fp;
using testing::bn_hex;
using testing::to_hex;

// Checks field and scalar operations by doing each computation twice, once in field/ and once on
// OpenSSL integers, and comparing the results as hex. A sample integer is turned into limbs and
// then into an element, goes through the operation, and is converted back to an integer before the
// comparison, so the conversions are exercised by the arithmetic tests too. Scalars take a similar
// route through big-endian bytes or wide limbs and are reduced mod n instead of p. The fixture
// supplies the moduli, the OpenSSL context and a seeded random stream. The invariant tests at the
// end stand apart and expect a checking build to die on bad input.
class FieldTest : public ::testing::Test {
 protected:
  BnCtxPtr ctx{BN_CTX_new()};
  BnPtr p = bn_hex("2523648240000001ba344d80000000086121000000000013a700000000000013");
  BnPtr n = bn_hex("2523648240000001ba344d8000000007ff9f800000000010a10000000000000d");
  testing::SeededRandom random{"field"};

  // Limbs run from least to most significant, and so do the bytes handed to BN_lebin2bn: byte 9 is
  // bits 8 to 15 of limb 1. The count is in 64-bit limbs, and the returned integer is owned by the
  // caller.
  static BnPtr from_limbs(const std::uint64_t* limbs, std::size_t count) {
    std::vector<unsigned char> bytes(count * 8);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(limbs[i / 8] >> (8 * (i % 8)));
    return BnPtr(BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
  }

  // The integer held by a field element.
  static BnPtr integer_of(const Fp& a) {
    std::uint64_t limbs[4];
    field::to_integer(a, limbs);
    return from_limbs(limbs, 4);
  }

  // The value need not be below p: the conversion test passes p and its multiples and relies on
  // from_integer to reduce them. It must fit in four limbs.
  static Fp element(const BIGNUM* value) {
    std::uint64_t limbs[4];
    testing::to_limbs(value, limbs);
    return field::from_integer(limbs);
  }

  // BN_nnmod gives a result from 0 to p - 1 even for a negative value, where BN_mod could return a
  // negative remainder.
  BnPtr mod_p(const BIGNUM* value) {
    BnPtr out(BN_new());
    BN_nnmod(out.get(), value, p.get(), ctx.get());
    return out;
  }

  // Values where carries go wrong, then random ones below p.
  std::vector<BnPtr> samples() {
    std::vector<BnPtr> values;
    BnPtr r_mod_p(BN_new()), r_inverse(BN_new()), two_256(BN_new());
    // Setting bit 256 of a new, zero integer makes exactly 2^256, the Montgomery factor. Its
    // residue and the inverse of that residue are samples because conversion multiplies by the
    // same factor: the inverse becomes an element whose limbs are those of plain 1.
    BN_set_bit(two_256.get(), 256);
    BN_nnmod(r_mod_p.get(), two_256.get(), p.get(), ctx.get());
    BN_mod_inverse(r_inverse.get(), r_mod_p.get(), p.get(), ctx.get());
    // The last two are 2^64 - 1 and 2^64, the two sides of a carry out of the lowest limb.
    for (const char* hex : {"0", "1", "2", "ffffffffffffffff", "10000000000000000"})
      values.push_back(bn_hex(hex));
    for (int minus : {1, 2}) {
      values.emplace_back(BN_dup(p.get()));
      BN_sub_word(values.back().get(), static_cast<BN_ULONG>(minus));
    }
    values.push_back(std::move(r_mod_p));
    values.push_back(std::move(r_inverse));
    for (int i = 0; i < 48; ++i) {
      // The shift keeps the integer below 2^254, which is under 2p, so mod_p subtracts p at most
      // once. Tests that compare samples as plain integers depend on every one of them being below
      // p.
      std::uint64_t limbs[4] = {random.next(), random.next(), random.next(), random.next() >> 2};
      values.push_back(mod_p(from_limbs(limbs, 4).get()));
    }
    return values;
  }
};

TEST_F(FieldTest, ConversionsReduceEveryIntegerBelow2To256) {
  // All limbs 2^64 - 1, p itself, and multiples of p: the reductions before Montgomery form.
  std::vector<BnPtr> values;
  values.push_back(bn_hex("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"));
  // 6p is the largest multiple that fits in 256 bits, since 7p already exceeds 2^256. Each
  // multiple must read back as 0.
  for (BN_ULONG multiple = 1; multiple <= 6; ++multiple) {
    values.emplace_back(BN_dup(p.get()));
    BN_mul_word(values.back().get(), multiple);
  }
  for (BnPtr& value : samples()) values.push_back(std::move(value));
  for (const BnPtr& value : values) {
    if (BN_num_bits(value.get()) > 256) continue;
    SCOPED_TRACE(to_hex(value.get()));
    EXPECT_EQ(to_hex(integer_of(element(value.get())).get()), to_hex(mod_p(value.get()).get()));
  }
  // lo + 2^256 hi for the largest parts a text can give.
  const std::uint64_t ones[4] = {~0ull, ~0ull, ~0ull, ~0ull};
  // The high part is 2^44 - 1 and the low part 2^256 - 1, so the integer is 2^300 - 1. Building it
  // in OpenSSL as hi shifted by 256 plus lo gives a reference that doesn't use the field code.
  const std::uint64_t hi[4] = {0xfffffffffff, 0, 0, 0};
  BnPtr wide = from_limbs(hi, 4);
  BN_lshift(wide.get(), wide.get(), 256);
  BN_add(wide.get(), wide.get(), from_limbs(ones, 4).get());
  EXPECT_EQ(to_hex(integer_of(field::from_wide_integer(ones, hi)).get()),
            to_hex(mod_p(wide.get()).get()));
}

TEST_F(FieldTest, ArithmeticAgreesWithOpenSsl) {
  const std::vector<BnPtr> values = samples();
  BnPtr expected(BN_new());
  for (const BnPtr& a : values) {
    const Fp fa = element(a.get());
    SCOPED_TRACE("a = " + to_hex(a.get()));
    BN_mod_sqr(expected.get(), a.get(), p.get(), ctx.get());
    EXPECT_EQ(to_hex(integer_of(field::sqr(fa)).get()), to_hex(expected.get()));
    // For a = 0 the reference is p mod p = 0, so the negation of zero has to read back as 0 and
    // not as p.
    BN_mod_sub(expected.get(), p.get(), a.get(), p.get(), ctx.get());
    EXPECT_EQ(to_hex(integer_of(field::neg(fa)).get()), to_hex(expected.get()));
    // BN_mod_inverse has no answer for 0, so zero is tested apart: both inversions must map it to
    // zero.
    if (BN_is_zero(a.get())) {
      EXPECT_NE(field::is_zero(field::inverse(fa)), 0u);
      EXPECT_NE(field::is_zero(field::inverse_var(fa)), 0u);
    } else {
      BN_mod_inverse(expected.get(), a.get(), p.get(), ctx.get());
      EXPECT_EQ(to_hex(integer_of(field::inverse(fa)).get()), to_hex(expected.get()));
      EXPECT_EQ(to_hex(integer_of(field::inverse_var(fa)).get()), to_hex(expected.get()));
    }
    for (const BnPtr& b : values) {
      const Fp fb = element(b.get());
      BN_mod_mul(expected.get(), a.get(), b.get(), p.get(), ctx.get());
      EXPECT_EQ(to_hex(integer_of(field::mul(fa, fb)).get()), to_hex(expected.get()));
      BN_mod_add(expected.get(), a.get(), b.get(), p.get(), ctx.get());
      EXPECT_EQ(to_hex(integer_of(field::add(fa, fb)).get()), to_hex(expected.get()));
      BN_mod_sub(expected.get(), a.get(), b.get(), p.get(), ctx.get());
      EXPECT_EQ(to_hex(integer_of(field::sub(fa, fb)).get()), to_hex(expected.get()));
      // Samples are below p, so two of them are the same residue exactly when they are the same
      // integer. The field predicates return a 64-bit word, nonzero for true, hence the comparison
      // with 0.
      EXPECT_EQ(field::equal(fa, fb) != 0, BN_cmp(a.get(), b.get()) == 0);
    }
  }
  EXPECT_NE(field::is_zero(field::kZero), 0u);
  EXPECT_EQ(field::is_zero(field::kOne), 0u);
}

TEST_F(FieldTest, SquareRootFindsARootOfEverySquareAndOfNothingElse) {
  int squares = 0;
  for (const BnPtr& a : samples()) {
    SCOPED_TRACE(to_hex(a.get()));
    std::uint64_t is_square = 0;
    // A root comes back whether or not a is a square. Squaring it in OpenSSL decides which case
    // holds, so a flag that is wrong in either direction fails.
    const BnPtr root = integer_of(field::sqrt(element(a.get()), is_square));
    BnPtr squared(BN_new());
    BN_mod_sqr(squared.get(), root.get(), p.get(), ctx.get());
    const bool has_root = BN_cmp(squared.get(), a.get()) == 0;
    EXPECT_EQ(is_square != 0, has_root);
    // Euler's criterion: a is a square mod p exactly when a^((p-1)/2) is 0 or 1.
    BnPtr exponent(BN_dup(p.get())), euler(BN_new());
    // p is odd, so the shift gives (p - 1) / 2. This second test is needed because a missed root
    // together with a flag of 0 would pass the first one. For a = p - 1 the exponent is odd, so
    // the power is p - 1 and a is no square.
    BN_rshift1(exponent.get(), exponent.get());
    BN_mod_exp(euler.get(), a.get(), exponent.get(), p.get(), ctx.get());
    EXPECT_EQ(has_root, BN_is_zero(euler.get()) || BN_is_one(euler.get()));
    squares += has_root ? 1 : 0;
  }
  // Without a single square among the samples, the checks on roots would prove nothing; 0 and 1
  // alone ensure there are some.
  EXPECT_GT(squares, 0);
}

// Roots taken several in step agree with roots taken one by one, for every count of values
// left over after the groups.
TEST_F(FieldTest, SquareRootsInStepAgreeWithOneByOne) {
  std::vector<field::Fp> values;
  for (const BnPtr& a : samples()) values.push_back(element(a.get()));
  ASSERT_GE(values.size(), 7u);
  // The count starts at 0, so an empty batch, whose vectors may hand over null pointers, is
  // covered as well as the full list.
  for (std::size_t count = 0; count <= values.size(); ++count) {
    SCOPED_TRACE(count);
    std::vector<field::Fp> roots(count);
    // The flags start at 7 so that an entry sqrt_many fails to write shows up: a value that is no
    // square needs a flag of 0.
    std::vector<std::uint64_t> is_square(count, 7);
    field::sqrt_many(values.data(), roots.data(), is_square.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t expected_square = 0;
      const field::Fp expected = field::sqrt(values[i], expected_square);
      EXPECT_EQ(is_square[i], expected_square) << i;
      EXPECT_NE(field::equal(roots[i], expected), 0u) << i;
    }
  }
  // The same values held between p and 2p, as products may leave them.
  std::vector<field::Fp> above;
  for (const field::Fp& v : values) {
    // Reducing below p first keeps the sum within p to 2p - 1; adding p to a value already above p
    // would pass the bound. Zero, for example, becomes p. The residue is unchanged, so the roots
    // of the original values still serve as the reference.
    const field::Fp c = field::detail::canonical(v);
    field::Fp w{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i)
      w.limb[i] = field::detail::add_carry(c.limb[i], field::kP[i], carry);
    above.push_back(w);
  }
  std::vector<field::Fp> roots(above.size());
  std::vector<std::uint64_t> is_square(above.size(), 7);
  field::sqrt_many(above.data(), roots.data(), is_square.data(), above.size());
  for (std::size_t i = 0; i < above.size(); ++i) {
    std::uint64_t expected_square = 0;
    const field::Fp expected = field::sqrt(values[i], expected_square);
    EXPECT_EQ(is_square[i], expected_square) << i;
    EXPECT_NE(field::equal(roots[i], expected), 0u) << i;
  }
}

TEST_F(FieldTest, ScalarReductionAndSplitAgreeWithOpenSsl) {
  // lambda = 36u^4 - 1 for u = -(2^62 + 2^55 + 1).
  BnPtr u = bn_hex("4080000000000001"), lambda(BN_new());
  // Squaring twice gives u^4, and the even power makes the sign of u irrelevant, so its magnitude
  // is enough.
  BN_sqr(lambda.get(), u.get(), ctx.get());
  BN_sqr(lambda.get(), lambda.get(), ctx.get());
  BN_mul_word(lambda.get(), 36);
  BN_sub_word(lambda.get(), 1);

  std::vector<BnPtr> values;
  for (const char* hex :
       {"0", "1", "2", "2523648240000001ba344d8000000007ff9f800000000010a10000000000000c",
        "2523648240000001ba344d8000000007ff9f800000000010a10000000000000d",
        "2523648240000001ba344d8000000007ff9f800000000010a10000000000000e",
        "8000000000000000000000000000000000000000000000000000000000000000",
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
        "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"})
    values.push_back(bn_hex(hex));
  for (int i = 0; i < 64; ++i) {
    // The random shift of the fifth limb varies the length of the value up to 320 bits, instead of
    // leaving nearly all of them close to the maximum.
    std::uint64_t limbs[5] = {random.next(), random.next(), random.next(), random.next(),
                              random.next() >> (random.next() % 64)};
    values.push_back(from_limbs(limbs, 5));
  }
  for (const BnPtr& k : values) {
    SCOPED_TRACE(to_hex(k.get()));
    BnPtr expected(BN_new());
    BN_nnmod(expected.get(), k.get(), n.get(), ctx.get());
    const field::Scalar reduced = field::reduce(testing::from_bn(k.get()).value());
    EXPECT_EQ(to_hex(from_limbs(reduced.limb, 4).get()), to_hex(expected.get()));

    // The split must satisfy k = k1 + k2 lambda mod n with each half at most 127 bits long. The
    // halves are magnitudes in two limbs with separate sign flags, so the signs are put back
    // before recombining, and BN_nnmod brings a negative sum into range.
    const field::GlvSplit halves = field::split(reduced);
    BnPtr k1 = from_limbs(halves.k1, 2), k2 = from_limbs(halves.k2, 2);
    EXPECT_LT(BN_num_bits(k1.get()), 128);
    EXPECT_LT(BN_num_bits(k2.get()), 128);
    BN_set_negative(k1.get(), halves.k1_negative != 0);
    BN_set_negative(k2.get(), halves.k2_negative != 0);
    BnPtr combined(BN_new());
    BN_mul(combined.get(), k2.get(), lambda.get(), ctx.get());
    BN_add(combined.get(), combined.get(), k1.get());
    BN_nnmod(combined.get(), combined.get(), n.get(), ctx.get());
    EXPECT_EQ(to_hex(combined.get()), to_hex(expected.get()));
  }
}

// The one scalar arithmetic mod n, which the provers' nonces, challenges and responses use,
// against OpenSSL's integers on the values next to 0 and n and on random ones; reading 64
// big-endian bytes covers the reduction of 512-bit values, as a challenge's digest needs.
TEST_F(FieldTest, ScalarArithmeticAgreesWithOpenSsl) {
  std::vector<BnPtr> values;
  // The last three are n - 1, n - 2 and (n - 1) / 2. Doubling the last gives n - 1, the largest
  // sum that needs no reduction, while (n - 1) + 1 reaches n and must wrap to 0.
  for (const char* hex :
       {"0", "1", "2", "2523648240000001ba344d8000000007ff9f800000000010a10000000000000c",
        "2523648240000001ba344d8000000007ff9f800000000010a10000000000000b",
        "1291b24120000000dd1a26c000000003ffcfc000000000085080000000000006"})
    values.push_back(bn_hex(hex));
  for (int i = 0; i < 12; ++i) {
    std::uint64_t limbs[4] = {random.next(), random.next(), random.next(), random.next()};
    BnPtr value = from_limbs(limbs, 4);
    BN_nnmod(value.get(), value.get(), n.get(), ctx.get());
    values.push_back(std::move(value));
  }
  const auto scalar_of = [](const BIGNUM* value) {
    unsigned char bytes[64] = {};
    EXPECT_GE(BN_bn2binpad(value, bytes, sizeof bytes), 0);
    return field::scalar_from_bytes(bytes, sizeof bytes);
  };
  const auto hex_of = [](const field::Scalar& s) { return to_hex(from_limbs(s.limb, 4).get()); };
  // Takes ownership of its argument and reduces it in place, so callers move their integer in.
  // BN_nnmod is needed because a difference can be negative: 0 - 1 must become n - 1.
  const auto mod_n = [&](BnPtr value) {
    BN_nnmod(value.get(), value.get(), n.get(), ctx.get());
    return to_hex(value.get());
  };
  for (const BnPtr& a_bn : values) {
    for (const BnPtr& b_bn : values) {
      SCOPED_TRACE(to_hex(a_bn.get()) + " " + to_hex(b_bn.get()));
      const field::Scalar a = scalar_of(a_bn.get()), b = scalar_of(b_bn.get());
      BnPtr sum(BN_new()), difference(BN_new()), product(BN_new()), negated(BN_new());
      BN_add(sum.get(), a_bn.get(), b_bn.get());
      BN_sub(difference.get(), a_bn.get(), b_bn.get());
      BN_mul(product.get(), a_bn.get(), b_bn.get(), ctx.get());
      // For a = 0 this is n, which mod_n turns into 0; scalar_negate must likewise return 0, since
      // n itself is not a reduced scalar.
      BN_sub(negated.get(), n.get(), a_bn.get());
      EXPECT_EQ(hex_of(field::scalar_add(a, b)), mod_n(std::move(sum)));
      EXPECT_EQ(hex_of(field::scalar_sub(a, b)), mod_n(std::move(difference)));
      EXPECT_EQ(hex_of(field::scalar_mul(a, b)), mod_n(std::move(product)));
      EXPECT_EQ(hex_of(field::scalar_negate(a)), mod_n(std::move(negated)));
      EXPECT_EQ(hex_of(field::scalar_select(1, a, b)), hex_of(a));
      EXPECT_EQ(hex_of(field::scalar_select(0, a, b)), hex_of(b));
      EXPECT_EQ(field::scalar_equal_var(a, b), BN_cmp(a_bn.get(), b_bn.get()) == 0);
      unsigned char bytes[32];
      field::scalar_to_bytes(a, bytes);
      EXPECT_EQ(hex_of(field::scalar_from_bytes(bytes, sizeof bytes)), hex_of(a));
    }
  }
  // The largest 512-bit value, reduced in one go.
  unsigned char all_ones[64];
  for (auto& byte : all_ones) byte = 0xff;
  BnPtr largest(BN_bin2bn(all_ones, sizeof all_ones, nullptr));
  EXPECT_EQ(hex_of(field::scalar_from_bytes(all_ones, sizeof all_ones)), mod_n(std::move(largest)));
}

// Reduction of the widths that reach it, 512 bits (a challenge's digest, a uniform draw) and
// 320 bits (a scalar as drawn or read), against BN_mod: the values next to the multiples of n
// and of 2^256 where a Montgomery reduction's carries and last subtraction go wrong, then
// random ones of every length.
TEST_F(FieldTest, WideReductionAgreesWithBnMod) {
  // Builds multiple * times + offset. OpenSSL's word operations take unsigned words, so a negative
  // offset is negated and subtracted.
  const auto expression = [&](const BIGNUM* multiple, int times, long offset) {
    BnPtr value(BN_dup(multiple));
    BN_mul_word(value.get(), static_cast<BN_ULONG>(times));
    if (offset < 0) BN_sub_word(value.get(), static_cast<BN_ULONG>(-offset));
    if (offset > 0) BN_add_word(value.get(), static_cast<BN_ULONG>(offset));
    return value;
  };
  BnPtr one = bn_hex("1"), r(BN_new()), n_squared(BN_new()), n_r(BN_new());
  BN_set_bit(r.get(), 256);
  BN_sqr(n_squared.get(), n.get(), ctx.get());
  BN_mul(n_r.get(), n.get(), r.get(), ctx.get());
  struct Case {
    const BIGNUM* multiple;
    int times;
    long offset;
  };
  // The table borrows raw pointers, so the owners above must outlive it. The expected residues are
  // easy to follow: n^2 - 1 gives n - 1, 6n + 1 gives 1, and 3n * 2^256 + 5 gives 5.
  const Case cases[] = {
      {one.get(), 0, 0},       {one.get(), 1, 0},  {n.get(), 1, -1},  {n.get(), 1, 0},
      {n.get(), 1, 1},         {n.get(), 2, -1},   {n.get(), 6, 0},   {n.get(), 6, 1},
      {r.get(), 1, -1},        {r.get(), 1, 0},    {r.get(), 1, 1},   {n_squared.get(), 1, -1},
      {n_squared.get(), 1, 0}, {n_r.get(), 1, -1}, {n_r.get(), 1, 0}, {n_r.get(), 3, 5},
  };
  std::vector<BnPtr> values;
  for (const Case& c : cases) values.push_back(expression(c.multiple, c.times, c.offset));
  for (int bits : {255, 256, 257, 300, 319, 320, 511, 512}) {
    BnPtr all_ones(BN_new());
    BN_set_bit(all_ones.get(), bits);
    BN_sub_word(all_ones.get(), 1);  // 2^bits - 1
    values.push_back(std::move(all_ones));
  }
  for (int i = 0; i < 48; ++i) {
    std::uint64_t limbs[8];
    for (auto& limb : limbs) limb = random.next();
    limbs[7] >>= random.next() % 64;
    // The limb count cycles through 4 to 8, which gives values from 256 to 512 bits wide; the
    // shifted top limb matters only when all eight are used.
    values.push_back(from_limbs(limbs, 4 + static_cast<std::size_t>(i % 5)));
  }
  for (const BnPtr& value : values) {
    SCOPED_TRACE(to_hex(value.get()));
    BnPtr expected(BN_new());
    BN_mod(expected.get(), value.get(), n.get(), ctx.get());
    unsigned char bytes[64] = {};
    ASSERT_GE(BN_bn2binpad(value.get(), bytes, sizeof bytes), 0);
    const field::Scalar from_bytes = field::scalar_from_bytes(bytes, sizeof bytes);
    EXPECT_EQ(to_hex(from_limbs(from_bytes.limb, 4).get()), to_hex(expected.get()));
    // WideScalar has five limbs, so only values of up to 320 bits can also go through reduce. The
    // buffer is big-endian: i = 0 reads bytes[63] into the low byte of limb 0, and i = 8 reads
    // bytes[55] into the low byte of limb 1.
    if (BN_num_bits(value.get()) <= 320) {
      field::WideScalar wide{};
      for (std::size_t i = 0; i < 40; ++i)
        wide.limb[i / 8] |= std::uint64_t{bytes[63 - i]} << (8 * (i % 8));
      const field::Scalar reduced = field::reduce(wide);
      EXPECT_EQ(to_hex(from_limbs(reduced.limb, 4).get()), to_hex(expected.get()));
    }
  }
}

// A value at or above its bound, as a fault in a formula would leave: the build that checks the
// field's invariants stops at the first operation that meets it.
TEST(FieldInvariants, AValueAboveItsBoundStopsTheCheckingBuild) {
#ifdef ECTALLY_VERIFY
  // 2p is the smallest value outside the bound, so a check that wrongly allowed equality would be
  // caught. It is tried as the first operand of mul and the second of add. EXPECT_DEATH runs each
  // statement in a child process and matches the text against its error output.
  const Fp two_p{{field::k2P[0], field::k2P[1], field::k2P[2], field::k2P[3]}};
  EXPECT_DEATH(field::mul(two_p, field::kOne), "mul met a value not below 2p");
  EXPECT_DEATH(field::add(field::kOne, two_p), "add met a value not below 2p");
  field::Scalar n;
  for (std::size_t i = 0; i < 4; ++i) n.limb[i] = field::kN[i];
  EXPECT_DEATH(field::scalar_negate(n), "scalar_negate met a value not below n");
#else
  GTEST_SKIP() << "the field's invariants are checked only with ECTALLY_VERIFY";
#endif
}

// A point off the curve, as a fault in a formula or a reader would leave: the checking build
// stops at the first group operation that makes one, and at a mixed addition given a second
// point that is not affine.
TEST(FieldInvariants, AMalformedPointStopsTheCheckingBuild) {
#ifdef ECTALLY_VERIFY
  const field::G1 off_curve{field::kOne, field::kOne, field::kOne};  // 1 != 1 + 2
  // The third coordinate is 1 + 1 instead of 1, which breaks the precondition of add_affine on its
  // second point. The first point in that call is kInfinity, so the second is the one at fault.
  const field::G1 not_affine{field::kOne, field::kOne, field::add(field::kOne, field::kOne)};
  EXPECT_DEATH(field::add(off_curve, field::kInfinity), "add made a point off the curve");
  EXPECT_DEATH(field::dbl(off_curve), "dbl made a point off the curve");
  EXPECT_DEATH(field::endomorphism(off_curve), "endomorphism made a point off the curve");
  EXPECT_DEATH(field::add_affine(field::kInfinity, not_affine),
               "add_affine met a second point that is not affine");
  field::G1 points[] = {off_curve};
  Fp scratch[1];
  EXPECT_DEATH(field::to_affine(points, scratch, 1), "to_affine made a point off the curve");
#else
  GTEST_SKIP() << "the field's invariants are checked only with ECTALLY_VERIFY";
#endif
}

}  // namespace
}  // namespace ectally
