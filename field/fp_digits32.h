#pragma once
// Montgomery multiplication mod p on 32-bit digits, for targets whose widest multiplication is
// 64 x 64 -> 64 bits (WebAssembly): there a 64 x 64 -> 128-bit product is a library call of four
// 32-bit products, while a 32 x 32 -> 64-bit one is a single instruction. The field keeps its
// four 64-bit limbs; only the product splits them into eight digits and joins them back.
//
// With R = 2^256 as for the 64-bit products, the quotient m = -a b p^-1 mod R is the same
// integer whatever the digit size, so the result (a b + m p) / R is the very value the 64-bit
// code gives, below 2p for a and b below 2p (4p < R): no final subtraction here either. Every
// step runs whatever the values: no branch, no index taken from a digit.

#include <cstddef>
#include <cstdint>

#include "field/constants.h"
#include "field/montgomery.h"

namespace ectally::field::detail {

inline constexpr std::size_t kDigits = 8;
inline constexpr std::uint64_t kDigitMask = 0xffffffff;
// -p^-1 mod 2^32: the low half of -p^-1 mod 2^64.
inline constexpr std::uint64_t kPNegInverseDigit = kPNegInverse & kDigitMask;

struct Digits {
  std::uint64_t d[kDigits];  // each below 2^32, least significant first
};

constexpr Digits digits_of(const std::uint64_t (&limbs)[4]) {
  Digits out{};
  for (std::size_t i = 0; i < 4; ++i) {
    out.d[2 * i] = limbs[i] & kDigitMask;
    out.d[2 * i + 1] = limbs[i] >> 32;
  }
  return out;
}

inline constexpr Digits kPDigits = digits_of(kP);

// r = a b R^-1 mod p, below 2p, by coarsely integrated operand scanning: each of the eight rows
// adds a's digit i times b, then the multiple of p that clears the lowest digit, and shifts down
// by one digit. A digit times a digit plus two digits fits 64 bits: (2^32 - 1)^2 + 2 (2^32 - 1)
// = 2^64 - 1. A row starts below b + p < 3p and adds a_i b + m p < 2^32 3p, so nine digits hold
// the sum before the shift and, as 3p < 2^256, eight after it: no carry leaves the top digit.
constexpr void mul_digits32(std::uint64_t (&r)[4], const std::uint64_t (&x)[4],
                            const std::uint64_t (&y)[4]) {
  const Digits a = digits_of(x);
  const Digits b = digits_of(y);
  const std::uint64_t* p = kPDigits.d;
  std::uint64_t t[kDigits] = {};
  for (std::size_t i = 0; i < kDigits; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < kDigits; ++j) {
      const std::uint64_t s = t[j] + a.d[i] * b.d[j] + carry;
      t[j] = s & kDigitMask;
      carry = s >> 32;
    }
    const std::uint64_t top = carry;

    const std::uint64_t m = (t[0] * kPNegInverseDigit) & kDigitMask;
    carry = (t[0] + m * p[0]) >> 32;
    for (std::size_t j = 1; j < kDigits; ++j) {
      const std::uint64_t s = t[j] + m * p[j] + carry;
      t[j - 1] = s & kDigitMask;
      carry = s >> 32;
    }
    t[kDigits - 1] = top + carry;
  }
  for (std::size_t i = 0; i < 4; ++i) r[i] = t[2 * i] | (t[2 * i + 1] << 32);
}

// r = a^2 R^-1 mod p, the same value as the product of a with itself. A square made whole
// first (the products of two different digits once, doubled, then reduced) takes 100 digit
// products instead of 128, but its sixteen-digit accumulator leaves the registers: in V8 it ran
// at 1.7 times the time of this product.
constexpr void sqr_digits32(std::uint64_t (&r)[4], const std::uint64_t (&x)[4]) {
  mul_digits32(r, x, x);
}

}  // namespace ectally::field::detail
