#include "field/fp.h"

#include <initializer_list>

namespace ectally::field {
namespace {

struct Exponent {
  std::uint64_t limb[4];
};

// p - 2, for Fermat's inverse.
constexpr Exponent inverse_exponent() {
  Exponent e{{kP[0] - 2, kP[1], kP[2], kP[3]}};  // the low limb of p is above 2
  return e;
}

// (p + 1) / 4: p + 1 does not carry out of the low limb, and the shift moves bits down.
constexpr Exponent sqrt_exponent() {
  const std::uint64_t low = kP[0] + 1;
  Exponent e{{(low >> 2) | (kP[1] << 62), (kP[1] >> 2) | (kP[2] << 62),
              (kP[2] >> 2) | (kP[3] << 62), kP[3] >> 2}};
  return e;
}

// a^e for a public exponent: 4-bit windows over a table of a^0 .. a^15. The exponent's digits
// steer the sequence, never a's value, so this is constant-time in a.
Fp power(const Fp& a, const Exponent& e) {
  Fp table[16];
  table[0] = kOne;
  table[1] = a;
  for (std::size_t i = 2; i < 16; ++i) table[i] = mul(table[i - 1], a);
  Fp result = kOne;
  bool started = false;
  for (int digit_index = 63; digit_index >= 0; --digit_index) {
    const auto limb = static_cast<std::size_t>(digit_index) / 16;
    const auto shift = static_cast<unsigned>(digit_index % 16) * 4;
    const auto digit = static_cast<std::size_t>((e.limb[limb] >> shift) & 15);
    if (started)
      for (int s = 0; s < 4; ++s) result = sqr(result);
    if (digit != 0) {
      result = started ? mul(result, table[digit]) : table[digit];
      started = true;
    }
  }
  return result;
}

void reduce_below_p(std::uint64_t (&t)[4]) {
  // t < 2^256 < 7p: subtract 4p, 2p and p where each fits.
  static constexpr std::uint64_t k4P[4] = {kP[0] << 2, (kP[1] << 2) | (kP[0] >> 62),
                                           (kP[2] << 2) | (kP[1] >> 62),
                                           (kP[3] << 2) | (kP[2] >> 62)};
  static constexpr std::uint64_t k2P[4] = {kP[0] << 1, (kP[1] << 1) | (kP[0] >> 63),
                                           (kP[2] << 1) | (kP[1] >> 63),
                                           (kP[3] << 1) | (kP[2] >> 63)};
  for (const auto* m : {&k4P, &k2P, &kP}) {
    const Fp reduced = detail::subtract_if_not_below(t, *m);
    for (std::size_t i = 0; i < 4; ++i) t[i] = reduced.limb[i];
  }
}

}  // namespace

Fp from_integer(const std::uint64_t (&limbs)[4]) {
  std::uint64_t t[4] = {limbs[0], limbs[1], limbs[2], limbs[3]};
  reduce_below_p(t);
  return mul(Fp{{t[0], t[1], t[2], t[3]}}, kR2);
}

Fp from_wide_integer(const std::uint64_t (&lo)[4], const std::uint64_t (&hi)[4]) {
  // (lo + 2^256 hi) R = lo R + hi R^2: lo R^2 R^-1 plus hi R^3 R^-1.
  std::uint64_t t[4] = {lo[0], lo[1], lo[2], lo[3]};
  reduce_below_p(t);
  return add(mul(Fp{{t[0], t[1], t[2], t[3]}}, kR2), mul(Fp{{hi[0], hi[1], hi[2], hi[3]}}, kR3));
}

void to_integer(const Fp& a, std::uint64_t (&limbs)[4]) {
  const Fp plain = detail::canonical(mul(a, Fp{{1, 0, 0, 0}}));
  for (std::size_t i = 0; i < 4; ++i) limbs[i] = plain.limb[i];
}

void to_big_endian(const Fp& a, unsigned char (&bytes)[32]) {
  std::uint64_t limbs[4];
  to_integer(a, limbs);
  for (std::size_t i = 0; i < 32; ++i)
    bytes[31 - i] = static_cast<unsigned char>(limbs[i / 8] >> (8 * (i % 8)));
}

Fp inverse(const Fp& a) { return power(a, inverse_exponent()); }

Fp sqrt(const Fp& a, std::uint64_t& is_square) {
  const Fp root = power(a, sqrt_exponent());
  is_square = equal(sqr(root), a);
  return root;
}

}  // namespace ectally::field
