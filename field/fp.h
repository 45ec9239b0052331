#pragma once
// Integers mod p: four 64-bit limbs in Montgomery form (a is held as aR mod p, R = 2^256),
// kept below 2p rather than below p: since 4p < R, a Montgomery product of two such values is
// again below 2p, so no product needs a final subtraction; only comparisons and conversion out
// bring a value below p. Every function runs in the same time and touches the same
// memory whatever the values, except those named with the suffix _var, which may be given
// public values alone.

#include <cstddef>
#include <cstdint>

#include "field/constants.h"
#include "field/fp_add_x86.h"
#include "field/fp_adx.h"
#include "field/fp_digits32.h"
#include "field/fp_limbs.h"
#include "field/montgomery.h"

namespace ectally::field {

__extension__ typedef unsigned __int128 u128;

// A mask that is all ones for `bit` = 1 and zero for `bit` = 0.
constexpr std::uint64_t mask_of(std::uint64_t bit) { return 0 - bit; }
// All ones when v is zero, else zero.
constexpr std::uint64_t zero_mask(std::uint64_t v) { return ((v | (0 - v)) >> 63) - 1; }

namespace detail {

// Carries and borrows (0 or 1) by comparisons, which compilers turn into add-with-carry
// chains without branches.
constexpr std::uint64_t add_carry(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
  const std::uint64_t partial = a + b;
  const std::uint64_t sum = partial + carry;
  carry = static_cast<std::uint64_t>(partial < a) | static_cast<std::uint64_t>(sum < partial);
  return sum;
}

constexpr std::uint64_t sub_borrow(std::uint64_t a, std::uint64_t b, std::uint64_t& borrow) {
  const std::uint64_t partial = a - b;
  const std::uint64_t difference = partial - borrow;
  borrow = static_cast<std::uint64_t>(a < b) | static_cast<std::uint64_t>(partial < borrow);
  return difference;
}

// t - m when t >= m, else t; t below 2^256. The choice is made with masks, limb by limb.
constexpr Fp subtract_if_not_below(const std::uint64_t (&t)[4], const std::uint64_t (&m)[4]) {
  std::uint64_t borrow = 0;
  const std::uint64_t d0 = sub_borrow(t[0], m[0], borrow);
  const std::uint64_t d1 = sub_borrow(t[1], m[1], borrow);
  const std::uint64_t d2 = sub_borrow(t[2], m[2], borrow);
  const std::uint64_t d3 = sub_borrow(t[3], m[3], borrow);
  const std::uint64_t keep = mask_of(borrow);
  return Fp{{(t[0] & keep) | (d0 & ~keep), (t[1] & keep) | (d1 & ~keep),
             (t[2] & keep) | (d2 & ~keep), (t[3] & keep) | (d3 & ~keep)}};
}

#ifdef ECTALLY_VERIFY
[[noreturn]] void invariant_broken(const char* operation, const char* bound);
[[noreturn]] void property_broken(const char* operation, const char* property);
#endif

// With ECTALLY_VERIFY, the build that checks the field's invariants, a value that is not below
// `bound` stops the process naming the operation; other builds compile the check out. The test
// runs with masks and branches once on its outcome, which no correct program takes.
constexpr void check_below(const std::uint64_t (&value)[4], const std::uint64_t (&bound)[4],
                           const char* operation, const char* bound_name) {
#ifdef ECTALLY_VERIFY
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < 4; ++i) sub_borrow(value[i], bound[i], borrow);
  if (borrow == 0) invariant_broken(operation, bound_name);
#else
  static_cast<void>(value), static_cast<void>(bound), static_cast<void>(operation),
      static_cast<void>(bound_name);
#endif
}

// The same for a property found with masks: unless `holds` is all ones, the checking build
// stops naming the operation and what went wrong.
constexpr void check_holds(std::uint64_t holds, const char* operation, const char* property) {
#ifdef ECTALLY_VERIFY
  if (holds != ~std::uint64_t{0}) property_broken(operation, property);
#else
  static_cast<void>(holds), static_cast<void>(operation), static_cast<void>(property);
#endif
}

constexpr void check_fp(const Fp& a, const char* operation) {
  check_below(a.limb, k2P, operation, "2p");
}

constexpr Fp add_reduced(const Fp& a, const Fp& b) {
  // Both below 2p < 2^255: the sum has no carry out of 256 bits.
  std::uint64_t carry = 0;
  std::uint64_t sum[4] = {};
  sum[0] = add_carry(a.limb[0], b.limb[0], carry);
  sum[1] = add_carry(a.limb[1], b.limb[1], carry);
  sum[2] = add_carry(a.limb[2], b.limb[2], carry);
  sum[3] = add_carry(a.limb[3], b.limb[3], carry);
  return subtract_if_not_below(sum, k2P);
}

// The one value below p that a value below 2p stands for.
constexpr Fp canonical(const Fp& a) { return subtract_if_not_below(a.limb, kP); }

// 2^count mod p, by doubling 1 count times.
constexpr Fp power_of_two(int count) {
  Fp value{{1, 0, 0, 0}};
  for (int i = 0; i < count; ++i) value = add_reduced(value, value);
  return value;
}

}  // namespace detail

// R mod p is the Montgomery form of 1; multiplying by R^2 or R^3 mod p brings an integer or
// 2^256 times an integer into Montgomery form.
inline constexpr Fp kOne = detail::power_of_two(256);
inline constexpr Fp kR2 = detail::power_of_two(512);
inline constexpr Fp kR3 = detail::power_of_two(768);
inline constexpr Fp kZero{};

namespace detail {

// a - b, plus 2p where that borrows (a < b).
constexpr Fp sub_portable(const Fp& a, const Fp& b) {
  std::uint64_t borrow = 0;
  const std::uint64_t d[4] = {
      sub_borrow(a.limb[0], b.limb[0], borrow), sub_borrow(a.limb[1], b.limb[1], borrow),
      sub_borrow(a.limb[2], b.limb[2], borrow), sub_borrow(a.limb[3], b.limb[3], borrow)};
  const std::uint64_t add_back = mask_of(borrow);
  std::uint64_t carry = 0;
  Fp out{};
  out.limb[0] = add_carry(d[0], k2P[0] & add_back, carry);
  out.limb[1] = add_carry(d[1], k2P[1] & add_back, carry);
  out.limb[2] = add_carry(d[2], k2P[2] & add_back, carry);
  out.limb[3] = add_carry(d[3], k2P[3] & add_back, carry);
  return out;
}

}  // namespace detail

// a + b and a - b, below 2p for a and b below 2p: in one carry chain each on x86-64
// (field/fp_add_x86.h), else by the portable code, which constants computed at compile time
// take too.
constexpr Fp add(const Fp& a, const Fp& b) {
  detail::check_fp(a, "add");
  detail::check_fp(b, "add");
#ifdef ECTALLY_FIELD_HAS_X86_ADD
  const Fp sum =
      __builtin_is_constant_evaluated() ? detail::add_reduced(a, b) : detail::add_x86(a, b);
#else
  const Fp sum = detail::add_reduced(a, b);
#endif
  detail::check_fp(sum, "add");
  return sum;
}

constexpr Fp sub(const Fp& a, const Fp& b) {
  detail::check_fp(a, "sub");
  detail::check_fp(b, "sub");
#ifdef ECTALLY_FIELD_HAS_X86_ADD
  const Fp difference =
      __builtin_is_constant_evaluated() ? detail::sub_portable(a, b) : detail::sub_x86(a, b);
#else
  const Fp difference = detail::sub_portable(a, b);
#endif
  detail::check_fp(difference, "sub");
  return difference;
}

constexpr Fp neg(const Fp& a) { return sub(kZero, a); }

namespace detail {

// A three-limb accumulator for one column of products.
struct Column {
  std::uint64_t c0, c1, c2;
};

constexpr void add_product(Column& column, std::uint64_t a, std::uint64_t b) {
  const u128 product = static_cast<u128>(a) * b;
  const u128 sum = ((static_cast<u128>(column.c1) << 64) | column.c0) + product;
  column.c2 += static_cast<std::uint64_t>(sum < product);
  column.c0 = static_cast<std::uint64_t>(sum);
  column.c1 = static_cast<std::uint64_t>(sum >> 64);
}

constexpr std::uint64_t next_column(Column& column) {
  const std::uint64_t low = column.c0;
  column = Column{column.c1, column.c2, 0};
  return low;
}

// The Montgomery quotient digit that clears the column's low limb, added in.
constexpr std::uint64_t clear_low_limb(Column& column) {
  const std::uint64_t m = column.c0 * kPNegInverse;
  add_product(column, m, kP[0]);
  next_column(column);
  return m;
}

// Montgomery multiplication, a b R^-1 mod p, with the reduction interleaved column by column:
// column i takes every product of limbs whose indexes sum to i, of a with b and of the
// quotient digits m with p. Written out in full so that the compiler keeps it in registers.
// This portable form is the reference for the assembly one.
constexpr Fp mul_portable(const Fp& x, const Fp& y) {
  using detail::add_product;
  const std::uint64_t* a = x.limb;
  const std::uint64_t* b = y.limb;
  detail::Column c{0, 0, 0};
  add_product(c, a[0], b[0]);
  const std::uint64_t m0 = detail::clear_low_limb(c);
  add_product(c, a[0], b[1]);
  add_product(c, a[1], b[0]);
  add_product(c, m0, kP[1]);
  const std::uint64_t m1 = detail::clear_low_limb(c);
  add_product(c, a[0], b[2]);
  add_product(c, a[1], b[1]);
  add_product(c, a[2], b[0]);
  add_product(c, m0, kP[2]);
  add_product(c, m1, kP[1]);
  const std::uint64_t m2 = detail::clear_low_limb(c);
  add_product(c, a[0], b[3]);
  add_product(c, a[1], b[2]);
  add_product(c, a[2], b[1]);
  add_product(c, a[3], b[0]);
  add_product(c, m0, kP[3]);
  add_product(c, m1, kP[2]);
  add_product(c, m2, kP[1]);
  const std::uint64_t m3 = detail::clear_low_limb(c);
  std::uint64_t t[4] = {};
  add_product(c, a[1], b[3]);
  add_product(c, a[2], b[2]);
  add_product(c, a[3], b[1]);
  add_product(c, m1, kP[3]);
  add_product(c, m2, kP[2]);
  add_product(c, m3, kP[1]);
  t[0] = detail::next_column(c);
  add_product(c, a[2], b[3]);
  add_product(c, a[3], b[2]);
  add_product(c, m2, kP[3]);
  add_product(c, m3, kP[2]);
  t[1] = detail::next_column(c);
  add_product(c, a[3], b[3]);
  add_product(c, m3, kP[3]);
  t[2] = detail::next_column(c);
  t[3] = c.c0;  // the result is below 2p < 2^255: four limbs hold it
  return Fp{{t[0], t[1], t[2], t[3]}};
}

// lo + hi 2^64 + carry: the next limb of a row of products.
constexpr std::uint64_t multiply_add(std::uint64_t a, std::uint64_t b, std::uint64_t addend,
                                     std::uint64_t& carry) {
  const u128 w = static_cast<u128>(a) * b + addend + carry;
  carry = static_cast<std::uint64_t>(w >> 64);
  return static_cast<std::uint64_t>(w);
}

// t R^-1 mod p, below 2p, for a 512-bit t below p 2^256, by four rows that each clear one
// low limb.
constexpr Fp reduce_wide(std::uint64_t (&t)[8]) {
  std::uint64_t top = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint64_t m = t[i] * kPNegInverse;
    std::uint64_t carry = 0;
    multiply_add(m, kP[0], t[i], carry);
    t[i + 1] = multiply_add(m, kP[1], t[i + 1], carry);
    t[i + 2] = multiply_add(m, kP[2], t[i + 2], carry);
    t[i + 3] = multiply_add(m, kP[3], t[i + 3], carry);
    t[i + 4] = add_carry(t[i + 4], carry, top);
  }
  return Fp{{t[4], t[5], t[6], t[7]}};
}

// a^2 R^-1 mod p: the whole square first (the products of two different limbs once, doubled
// by a shift, then the squares of the limbs), then the reduction. Squarings follow one another
// in exponentiations, and this order has the shorter chain of dependent steps.
constexpr Fp sqr_portable(const Fp& x) {
  using detail::add_carry;
  using detail::multiply_add;
  const std::uint64_t* a = x.limb;
  std::uint64_t t[8] = {};
  std::uint64_t carry = 0;
  t[1] = multiply_add(a[0], a[1], 0, carry);
  t[2] = multiply_add(a[0], a[2], 0, carry);
  t[3] = multiply_add(a[0], a[3], 0, carry);
  t[4] = carry;
  carry = 0;
  t[3] = multiply_add(a[1], a[2], t[3], carry);
  t[4] = multiply_add(a[1], a[3], t[4], carry);
  t[5] = carry;
  carry = 0;
  t[5] = multiply_add(a[2], a[3], t[5], carry);
  t[6] = carry;
  t[7] = t[6] >> 63;
  for (std::size_t i = 6; i > 1; --i) t[i] = (t[i] << 1) | (t[i - 1] >> 63);
  t[1] <<= 1;
  std::uint64_t diagonal_carry = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const u128 square = static_cast<u128>(a[i]) * a[i];
    t[2 * i] = add_carry(t[2 * i], static_cast<std::uint64_t>(square), diagonal_carry);
    t[2 * i + 1] =
        add_carry(t[2 * i + 1], static_cast<std::uint64_t>(square >> 64), diagonal_carry);
  }
  return reduce_wide(t);
}

#ifdef ECTALLY_FIELD_HAS_ADX
// The portable code as a call, for processors without the assembly: kept out of line so that a
// product, the assembly and the choice, stays small enough for the compiler to inline into the
// formulas, where a copy of the portable code beside it made it an out-of-line call.
Fp mul_portable_out_of_line(Fp a, Fp b) noexcept;
Fp sqr_portable_out_of_line(Fp a) noexcept;
#endif

}  // namespace detail

// a b R^-1 mod p and a^2 R^-1 mod p, below 2p for a and b below 2p: by the assembly when the
// processor has it (chosen once), on 32-bit digits for WebAssembly (and in the build that tests
// them natively), else by the portable code; constants computed at compile time take the digits
// or the portable code, which give the same values.
constexpr Fp mul(const Fp& a, const Fp& b) {
  detail::check_fp(a, "mul");
  detail::check_fp(b, "mul");
  Fp r{};
#ifdef ECTALLY_FIELD_HAS_ADX
  if (__builtin_is_constant_evaluated()) {
    r = detail::mul_portable(a, b);
  } else if (detail::adx_chosen()) {
    r = detail::mul_adx(a, b);
  } else {
    r = detail::mul_portable_out_of_line(a, b);
  }
#elif defined(__wasm__) || defined(ECTALLY_FIELD_DIGITS32)
  detail::mul_digits32(r.limb, a.limb, b.limb);
#else
  r = detail::mul_portable(a, b);
#endif
  detail::check_fp(r, "mul");
  return r;
}

constexpr Fp sqr(const Fp& a) {
  detail::check_fp(a, "sqr");
  Fp r{};
#ifdef ECTALLY_FIELD_HAS_ADX
  if (__builtin_is_constant_evaluated()) {
    r = detail::sqr_portable(a);
  } else if (detail::adx_chosen()) {
    r = detail::sqr_adx(a);
  } else {
    r = detail::sqr_portable_out_of_line(a);
  }
#elif defined(__wasm__) || defined(ECTALLY_FIELD_DIGITS32)
  detail::sqr_digits32(r.limb, a.limb);
#else
  r = detail::sqr_portable(a);
#endif
  detail::check_fp(r, "sqr");
  return r;
}

// mask ? a : b, limb by limb.
constexpr Fp select(std::uint64_t mask, const Fp& a, const Fp& b) {
  return Fp{{(a.limb[0] & mask) | (b.limb[0] & ~mask), (a.limb[1] & mask) | (b.limb[1] & ~mask),
             (a.limb[2] & mask) | (b.limb[2] & ~mask), (a.limb[3] & mask) | (b.limb[3] & ~mask)}};
}

constexpr std::uint64_t is_zero(const Fp& a) {
  const Fp c = detail::canonical(a);
  return zero_mask(c.limb[0] | c.limb[1] | c.limb[2] | c.limb[3]);
}

constexpr std::uint64_t equal(const Fp& a, const Fp& b) {
  const Fp x = detail::canonical(a);
  const Fp y = detail::canonical(b);
  return zero_mask((x.limb[0] ^ y.limb[0]) | (x.limb[1] ^ y.limb[1]) | (x.limb[2] ^ y.limb[2]) |
                   (x.limb[3] ^ y.limb[3]));
}

// Whether a five-limb integer (least significant limb first) is below a four-limb bound,
// compared from the top limb down with branches: for public values, such as a coordinate or a
// proof's scalar read from text, alone.
constexpr bool below_var(const std::uint64_t (&value)[5], const std::uint64_t (&bound)[4]) {
  if (value[4] != 0) return false;
  for (std::size_t i = 4; i-- > 0;)
    if (value[i] != bound[i]) return value[i] < bound[i];
  return false;
}

namespace detail {

// The checking build's test of an inverse: the input times the result is one, or both are
// zero.
constexpr void check_inverse(const Fp& a, const Fp& inverse, const char* operation) {
#ifdef ECTALLY_VERIFY
  const std::uint64_t zero = is_zero(a);
  check_holds((zero & is_zero(inverse)) | (~zero & equal(mul(a, inverse), kOne)), operation,
              "made an inverse that times the input is not one");
#else
  static_cast<void>(a), static_cast<void>(inverse), static_cast<void>(operation);
#endif
}

}  // namespace detail

// The Montgomery form of an integer below 2^256 given as limbs (reduced mod p first).
Fp from_integer(const std::uint64_t (&limbs)[4]);
// The Montgomery form of lo + 2^256 hi, for any lo below 2^256 and hi below p.
Fp from_wide_integer(const std::uint64_t (&lo)[4], const std::uint64_t (&hi)[4]);
// The integer held, below p.
void to_integer(const Fp& a, std::uint64_t (&limbs)[4]);
// 32 big-endian bytes of the integer held.
void to_big_endian(const Fp& a, unsigned char (&bytes)[32]);

// a^-1 for a != 0 and 0 for a = 0, by Bernstein and Yang's divsteps in a fixed number of
// steps made with masks.
Fp inverse(const Fp& a);
// The same by divsteps that branch on the value and stop as soon as they are done: faster, and
// for public values only.
Fp inverse_var(const Fp& a);
// a^(p-2): the same as inverse, by Fermat's little theorem and a fixed sequence of products;
// the slow reference for the other two.
Fp inverse_fermat(const Fp& a);
// a^((p+1)/4): a square root of a whenever a is a square (p = 3 mod 4). `is_square` becomes all
// ones when the result squares back to a.
Fp sqrt(const Fp& a, std::uint64_t& is_square);
// The same for `count` values at once, roots[i] and is_square[i] for a[i]: several chains in step
// keep the multiplier busy while each waits on its own squarings, so this takes less time per
// root than one sqrt after another. With the assembly field on a processor with AVX-512 IFMA,
// eight chains run side by side in vectors (field/sqrt_ifma.h).
void sqrt_many(const Fp* a, Fp* roots, std::uint64_t* is_square, std::size_t count);

}  // namespace ectally::field
