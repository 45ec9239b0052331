#pragma once
// Integers mod p: four 64-bit limbs in Montgomery form (a is held as aR mod p, R = 2^256),
// always fully reduced below p. Every function runs in the same time and touches the same
// memory whatever the values; the only exception is named with the suffix _var and may be given
// public values alone.

#include <cstddef>
#include <cstdint>

#include "field/constants.h"

namespace ectally::field {

__extension__ typedef unsigned __int128 u128;

// A mask that is all ones for `bit` = 1 and zero for `bit` = 0.
constexpr std::uint64_t mask_of(std::uint64_t bit) { return 0 - bit; }
// All ones when v is zero, else zero.
constexpr std::uint64_t zero_mask(std::uint64_t v) { return ((v | (0 - v)) >> 63) - 1; }

struct Fp {
  std::uint64_t limb[4];
};

namespace detail {

constexpr std::uint64_t add_carry(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
  const u128 sum = static_cast<u128>(a) + b + carry;
  carry = static_cast<std::uint64_t>(sum >> 64);
  return static_cast<std::uint64_t>(sum);
}

constexpr std::uint64_t sub_borrow(std::uint64_t a, std::uint64_t b, std::uint64_t& borrow) {
  const u128 difference = static_cast<u128>(a) - b - borrow;
  borrow = static_cast<std::uint64_t>(difference >> 64) & 1;
  return static_cast<std::uint64_t>(difference);
}

// t - m when t >= m, else t; t below 2^256.
constexpr Fp subtract_if_not_below(const std::uint64_t (&t)[4], const std::uint64_t (&m)[4]) {
  std::uint64_t borrow = 0;
  Fp difference{};
  for (std::size_t i = 0; i < 4; ++i) difference.limb[i] = sub_borrow(t[i], m[i], borrow);
  const std::uint64_t keep = mask_of(borrow);
  Fp out{};
  for (std::size_t i = 0; i < 4; ++i) out.limb[i] = (t[i] & keep) | (difference.limb[i] & ~keep);
  return out;
}

// -p^-1 mod 2^64 by Newton's iteration, each step doubling the correct low bits.
constexpr std::uint64_t negated_inverse(std::uint64_t odd) {
  std::uint64_t inverse = 1;
  for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
  return 0 - inverse;
}

constexpr Fp add_reduced(const Fp& a, const Fp& b) {
  // Both below p < 2^254: the sum has no carry out of 256 bits.
  std::uint64_t carry = 0;
  std::uint64_t sum[4] = {};
  for (std::size_t i = 0; i < 4; ++i) sum[i] = add_carry(a.limb[i], b.limb[i], carry);
  return subtract_if_not_below(sum, kP);
}

// 2^count mod p, by doubling 1 count times.
constexpr Fp power_of_two(int count) {
  Fp value{{1, 0, 0, 0}};
  for (int i = 0; i < count; ++i) value = add_reduced(value, value);
  return value;
}

}  // namespace detail

inline constexpr std::uint64_t kPNegInverse = detail::negated_inverse(kP[0]);
// R mod p is the Montgomery form of 1; multiplying by R^2 or R^3 mod p brings an integer or
// 2^256 times an integer into Montgomery form.
inline constexpr Fp kOne = detail::power_of_two(256);
inline constexpr Fp kR2 = detail::power_of_two(512);
inline constexpr Fp kR3 = detail::power_of_two(768);
inline constexpr Fp kZero{};

constexpr Fp add(const Fp& a, const Fp& b) { return detail::add_reduced(a, b); }

constexpr Fp sub(const Fp& a, const Fp& b) {
  std::uint64_t borrow = 0;
  Fp d{};
  for (std::size_t i = 0; i < 4; ++i) d.limb[i] = detail::sub_borrow(a.limb[i], b.limb[i], borrow);
  // A borrow means a < b: add p back.
  const std::uint64_t add_back = mask_of(borrow);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < 4; ++i)
    d.limb[i] = detail::add_carry(d.limb[i], kP[i] & add_back, carry);
  return d;
}

constexpr Fp neg(const Fp& a) { return sub(kZero, a); }

// Montgomery multiplication: a b R^-1 mod p. Since the top limb of p is below 2^62, the
// running sum never needs a fifth limb (the carries of the two rows cannot both be full).
constexpr Fp mul(const Fp& a, const Fp& b) {
  std::uint64_t t[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    u128 w = static_cast<u128>(a.limb[0]) * b.limb[i] + t[0];
    std::uint64_t row_carry = static_cast<std::uint64_t>(w >> 64);
    t[0] = static_cast<std::uint64_t>(w);
    const std::uint64_t m = t[0] * kPNegInverse;
    w = static_cast<u128>(m) * kP[0] + t[0];
    std::uint64_t reduce_carry = static_cast<std::uint64_t>(w >> 64);
    for (std::size_t j = 1; j < 4; ++j) {
      w = static_cast<u128>(a.limb[j]) * b.limb[i] + t[j] + row_carry;
      row_carry = static_cast<std::uint64_t>(w >> 64);
      t[j] = static_cast<std::uint64_t>(w);
      w = static_cast<u128>(m) * kP[j] + t[j] + reduce_carry;
      reduce_carry = static_cast<std::uint64_t>(w >> 64);
      t[j - 1] = static_cast<std::uint64_t>(w);
    }
    t[3] = reduce_carry + row_carry;
  }
  return detail::subtract_if_not_below(t, kP);
}

constexpr Fp sqr(const Fp& a) { return mul(a, a); }

// mask ? a : b, limb by limb.
constexpr Fp select(std::uint64_t mask, const Fp& a, const Fp& b) {
  Fp out{};
  for (std::size_t i = 0; i < 4; ++i) out.limb[i] = (a.limb[i] & mask) | (b.limb[i] & ~mask);
  return out;
}

constexpr std::uint64_t is_zero(const Fp& a) {
  return zero_mask(a.limb[0] | a.limb[1] | a.limb[2] | a.limb[3]);
}

constexpr std::uint64_t equal(const Fp& a, const Fp& b) {
  return zero_mask((a.limb[0] ^ b.limb[0]) | (a.limb[1] ^ b.limb[1]) | (a.limb[2] ^ b.limb[2]) |
                   (a.limb[3] ^ b.limb[3]));
}

// The Montgomery form of an integer below 2^256 given as limbs (reduced mod p first).
Fp from_integer(const std::uint64_t (&limbs)[4]);
// The Montgomery form of lo + 2^256 hi, for any lo below 2^256 and hi below p.
Fp from_wide_integer(const std::uint64_t (&lo)[4], const std::uint64_t (&hi)[4]);
// The integer held, below p.
void to_integer(const Fp& a, std::uint64_t (&limbs)[4]);
// 32 big-endian bytes of the integer held.
void to_big_endian(const Fp& a, unsigned char (&bytes)[32]);

// a^(p-2) = a^-1 for a != 0 and 0 for a = 0, by a fixed sequence of multiplications.
Fp inverse(const Fp& a);
// a^((p+1)/4): a square root of a whenever a is a square (p = 3 mod 4). `is_square` becomes all
// ones when the result squares back to a.
Fp sqrt(const Fp& a, std::uint64_t& is_square);

}  // namespace ectally::field
