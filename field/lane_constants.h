#pragma once
// The numbers of the lane field (field/lanes.h) in its own form: five 52-bit limbs, least
// significant first, and Montgomery's R = 2^260. Everything here is computed at compile time
// from p, or converts between four 64-bit limbs and five 52-bit ones without branches. Kept
// apart from the lane templates because these are plain functions, which must be compiled the
// same way in every translation unit, including those compiled for AVX-512.

#include <cstdint>

#include "field/fp.h"

#define ECTALLY_FIELD_LANE_CONSTANTS_INCLUDED 1

namespace ectally::field::lanes {

inline constexpr std::uint64_t kMask52 = (std::uint64_t{1} << 52) - 1;

struct Limbs52 {
  std::uint64_t limb[5];
};

// A value below 2^256 in 52-bit limbs.
constexpr Limbs52 to_52(const std::uint64_t (&v)[4]) {
  return Limbs52{{v[0] & kMask52, ((v[0] >> 52) | (v[1] << 12)) & kMask52,
                  ((v[1] >> 40) | (v[2] << 24)) & kMask52, ((v[2] >> 28) | (v[3] << 36)) & kMask52,
                  v[3] >> 16}};
}

// A value below 2^256 in normalised 52-bit limbs back into four 64-bit ones.
constexpr Fp from_52(const std::uint64_t (&v)[5]) {
  return Fp{{v[0] | (v[1] << 52), (v[1] >> 12) | (v[2] << 40), (v[2] >> 24) | (v[3] << 28),
             (v[3] >> 36) | (v[4] << 16)}};
}

inline constexpr Limbs52 kP52 = to_52(kP);

// -p^-1 mod 2^52, by Newton's iteration mod 2^64 (each step doubles the correct bits).
constexpr std::uint64_t negated_inverse_52() {
  std::uint64_t inverse = kP[0];
  for (int i = 0; i < 6; ++i) inverse *= 2 - kP[0] * inverse;
  return (0 - inverse) & kMask52;
}
inline constexpr std::uint64_t kK0 = negated_inverse_52();

// k p spread over five limbs so that subtracting any normalised value below (k - 1) p limb by
// limb never goes below zero: each of the four low limbs lends 1 to the limb under it and holds
// at least 2^52, and the top limb, p's top limb times k less one, is at least the top limb of
// any value below (k - 1) p, since k p - (k - 1) p = p > 2^209. Below 2^260 for k <= 64.
constexpr Limbs52 spread_multiple(std::uint64_t k) {
  std::uint64_t limbs[5] = {};
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t v = kP52.limb[i] * k + carry;  // below 2^59
    limbs[i] = v & kMask52;
    carry = v >> 52;
  }
  limbs[4] = kP52.limb[4] * k + carry;
  const std::uint64_t lend = std::uint64_t{1} << 52;
  return Limbs52{{limbs[0] + lend, limbs[1] + lend - 1, limbs[2] + lend - 1, limbs[3] + lend - 1,
                  limbs[4] - 1}};
}

// floor(2^272 / p), below 2^19: the quotient estimate of a reduction (field/lanes.h, reduce).
// Computed by long division of 2^272 by p one bit at a time.
constexpr std::uint64_t reciprocal_272() {
  // The remainder stays below p < 2^254, so four limbs and a carry hold its doubling.
  std::uint64_t r[4] = {};
  std::uint64_t quotient = 0;
  for (int bit = 272; bit >= 0; --bit) {
    std::uint64_t top = r[3] >> 63;
    for (int i = 3; i > 0; --i) r[i] = (r[i] << 1) | (r[i - 1] >> 63);
    r[0] = (r[0] << 1) | (bit == 272 ? 1 : 0);
    std::uint64_t borrow = 0;
    std::uint64_t d[4] = {};
    for (int i = 0; i < 4; ++i) d[i] = detail::sub_borrow(r[i], kP[i], borrow);
    const bool fits = top != 0 || borrow == 0;
    if (fits)
      for (int i = 0; i < 4; ++i) r[i] = d[i];
    quotient = (quotient << 1) | (fits ? 1 : 0);
  }
  return quotient;
}
inline constexpr std::uint64_t kReciprocal272 = reciprocal_272();
static_assert(kReciprocal272 >> 19 == 0 && kReciprocal272 >> 18 == 1);

// x 2^260 mod p, below p, for an integer x below 2^256 given in 64-bit limbs: its lane form.
constexpr Limbs52 lane_form(const std::uint64_t (&x)[4]) {
  // mul_portable(x, 2^516) = x 2^516 2^-256 = x 2^260 (mod p).
  constexpr Fp kUp = detail::power_of_two(516);
  const Fp value = detail::canonical(detail::mul_portable(Fp{{x[0], x[1], x[2], x[3]}}, kUp));
  return to_52(value.limb);
}

// One, beta (the endomorphism's cube root of unity), and the factors that take a value of the
// scalar field's form (x 2^256 mod p) to the lane form (x 2^260) and back by one lane product
// (which divides by 2^260): 2^264 and 2^256, as plain integers mod p.
inline constexpr Limbs52 kOne52 = lane_form({1, 0, 0, 0});
inline constexpr Limbs52 kBeta52 = lane_form(kBeta);
inline constexpr Limbs52 kIntoLanes = to_52(detail::canonical(detail::power_of_two(264)).limb);
inline constexpr Limbs52 kOutOfLanes = to_52(detail::canonical(detail::power_of_two(256)).limb);

}  // namespace ectally::field::lanes
