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

bool bit_of(const Exponent& e, int bit) {
  const auto position = static_cast<unsigned>(bit);
  return ((e.limb[position / 64] >> (position % 64)) & 1) != 0;
}

// a^e for a public exponent, by sliding windows of up to four bits over the odd powers a^1,
// a^3, ..., a^15. The exponent's bits steer the sequence, never a's value, so this is
// constant-time in a.
Fp power(const Fp& a, const Exponent& e) {
  constexpr int kWindow = 4;
  Fp odd[8];
  odd[0] = a;
  const Fp a2 = sqr(a);
  for (std::size_t i = 1; i < 8; ++i) odd[i] = mul(odd[i - 1], a2);
  int bit = 255;
  while (bit >= 0 && !bit_of(e, bit)) --bit;
  Fp result = kOne;
  bool started = false;
  while (bit >= 0) {
    if (!bit_of(e, bit)) {
      result = sqr(result);
      --bit;
      continue;
    }
    // The longest window of at most four bits from here that ends in a one.
    int low = bit - kWindow + 1 < 0 ? 0 : bit - kWindow + 1;
    while (!bit_of(e, low)) ++low;
    unsigned value = 0;
    for (int b = bit; b >= low; --b) {
      value = (value << 1) | (bit_of(e, b) ? 1u : 0u);
      if (started) result = sqr(result);
    }
    result = started ? mul(result, odd[value / 2]) : odd[value / 2];
    started = true;
    bit = low - 1;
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

namespace {

using Integer = std::uint64_t[4];

bool is_even(const Integer& v) { return (v[0] & 1) == 0; }

bool is_one(const Integer& v) { return v[0] == 1 && (v[1] | v[2] | v[3]) == 0; }

bool not_below(const Integer& a, const Integer& b) {
  for (std::size_t i = 4; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i];
  return true;
}

void subtract(Integer& a, const Integer& b) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < 4; ++i) a[i] = detail::sub_borrow(a[i], b[i], borrow);
}

void halve(Integer& v) {
  for (std::size_t i = 0; i < 3; ++i) v[i] = (v[i] >> 1) | (v[i + 1] << 63);
  v[3] >>= 1;
}

// x / 2 mod p for x below p: an odd x becomes even by adding p (no carry out: p < 2^254).
void halve_mod_p(Integer& x) {
  if (!is_even(x)) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 4; ++i) x[i] = detail::add_carry(x[i], kP[i], carry);
  }
  halve(x);
}

// x - y mod p for x, y below p.
void subtract_mod_p(Integer& x, const Integer& y) {
  if (!not_below(x, y)) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 4; ++i) x[i] = detail::add_carry(x[i], kP[i], carry);
  }
  subtract(x, y);
}

}  // namespace

Fp inverse_var(const Fp& a) {
  // On the integer A = aR mod p held: x1 A = u and x2 A = v mod p hold throughout while u
  // and v shrink, so the x of the one that reaches 1 is A^-1; and A^-1 R^3 R^-1 = a^-1 R.
  Integer u;
  const Fp held = detail::canonical(a);
  for (std::size_t i = 0; i < 4; ++i) u[i] = held.limb[i];
  if ((u[0] | u[1] | u[2] | u[3]) == 0) return kZero;
  Integer v = {kP[0], kP[1], kP[2], kP[3]};
  Integer x1 = {1, 0, 0, 0};
  Integer x2 = {0, 0, 0, 0};
  while (!is_one(u) && !is_one(v)) {
    while (is_even(u)) {
      halve(u);
      halve_mod_p(x1);
    }
    while (is_even(v)) {
      halve(v);
      halve_mod_p(x2);
    }
    if (not_below(u, v)) {
      subtract(u, v);
      subtract_mod_p(x1, x2);
    } else {
      subtract(v, u);
      subtract_mod_p(x2, x1);
    }
  }
  const Integer& inverse_of_held = is_one(u) ? x1 : x2;
  return mul(Fp{{inverse_of_held[0], inverse_of_held[1], inverse_of_held[2], inverse_of_held[3]}},
             kR3);
}

Fp sqrt(const Fp& a, std::uint64_t& is_square) {
  const Fp root = power(a, sqrt_exponent());
  is_square = equal(sqr(root), a);
  return root;
}

}  // namespace ectally::field
