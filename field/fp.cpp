#include "field/fp.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "field/sqrt_ifma.h"

namespace ectally::field {

#ifdef ECTALLY_VERIFY
void detail::invariant_broken(const char* operation, const char* bound) {
  std::fprintf(stderr, "ectally: field invariant broken: %s met a value not below %s\n", operation,
               bound);
  std::abort();
}

void detail::property_broken(const char* operation, const char* property) {
  std::fprintf(stderr, "ectally: field invariant broken: %s %s\n", operation, property);
  std::abort();
}
#endif
namespace {

struct Exponent {
  std::uint64_t limb[4];
};

// p - 2, for Fermat's inverse.
constexpr Exponent inverse_exponent() {
  Exponent e{{kP[0] - 2, kP[1], kP[2], kP[3]}};  // the low limb of p is above 2
  return e;
}

#ifdef ECTALLY_VERIFY
// (p + 1)/4: the checking build takes the root of -a by the plain power, apart from the chain.
constexpr Exponent sqrt_exponent() {
  const std::uint64_t low = kP[0] + 1;
  Exponent e{{(low >> 2) | (kP[1] << 62), (kP[1] >> 2) | (kP[2] << 62),
              (kP[2] >> 2) | (kP[3] << 62), kP[3] >> 2}};
  return e;
}
#endif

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

Fp inverse_fermat(const Fp& a) {
  const Fp result = power(a, inverse_exponent());
  detail::check_inverse(a, result, "inverse_fermat");
  return result;
}

namespace {

// All ones when root squares back to a.
std::uint64_t root_holds(const Fp& a, const Fp& root) {
  const std::uint64_t is_square = equal(sqr(root), a);
#ifdef ECTALLY_VERIFY
  // Since p = 3 mod 4, exactly one of a and -a is a square unless a is zero: a root of -a
  // found the same way shows that a value called no square is none.
  const Fp minus_a = neg(a);
  const std::uint64_t minus_square = equal(sqr(power(minus_a, sqrt_exponent())), minus_a);
  detail::check_holds(is_square | minus_square, "sqrt", "found no root of a square");
  detail::check_holds(~(is_square & minus_square) | is_zero(a), "sqrt",
                      "found roots of both a value and its negative");
  detail::check_fp(root, "sqrt");
#endif
  return is_square;
}

// The chain below for `lanes` values at once, step by step: the values' chains do not depend on
// one another, so the processor overlaps the products of one lane with those of the next, where a
// single chain waits on every squaring in turn.
template <std::size_t kLanes>
void sqrt_lanes(const Fp* a, Fp* root, std::uint64_t* is_square) {
  // a^((p+1)/4) by a chain written for this exponent. Its 252 bits, read from the top, fall
  // into sixteen windows with the values 9, 13, 27, 33, 39 and 5 (and one 1) between runs of
  // zeros; those powers take three squarings and seven products, and the windows 248 squarings
  // and 15 products: 22 products in all, where windows of four bits over the odd powers up to
  // 15 take 25. scripts/sqrt_chain.py finds the windows and checks that they spell (p+1)/4.
  Fp x5[kLanes], x9[kLanes], x13[kLanes], x27[kLanes], x33[kLanes], x39[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) {
    const Fp x2 = sqr(a[l]);
    const Fp x4 = sqr(x2);
    x5[l] = mul(x4, a[l]);
    x9[l] = mul(x5[l], x4);
    x13[l] = mul(x9[l], x4);
    const Fp x26 = sqr(x13[l]);
    x27[l] = mul(x26, a[l]);
    const Fp x32 = mul(x27[l], x5[l]);
    x33[l] = mul(x32, a[l]);
    x39[l] = mul(x26, x13[l]);
  }
  // Each step: square `squarings` times, then multiply by the window's power.
  struct Step {
    int squarings;
    const Fp* power;
  };
  const Step steps[] = {{5, x9},  {8, x27}, {6, x9},   {9, x9},  {33, x13},
                        {4, x13}, {7, x13}, {4, a},    {7, x27}, {41, x33},
                        {6, x33}, {8, x33}, {49, x39}, {7, x39}, {54, x5}};
  for (std::size_t l = 0; l < kLanes; ++l) root[l] = x9[l];
  for (const Step& step : steps) {
    for (int i = 0; i < step.squarings; ++i)
      for (std::size_t l = 0; l < kLanes; ++l) root[l] = sqr(root[l]);
    for (std::size_t l = 0; l < kLanes; ++l) root[l] = mul(root[l], step.power[l]);
  }
  for (std::size_t l = 0; l < kLanes; ++l) is_square[l] = root_holds(a[l], root[l]);
}

}  // namespace

Fp sqrt(const Fp& a, std::uint64_t& is_square) {
  Fp root;
  sqrt_lanes<1>(&a, &root, &is_square);
  return root;
}

void sqrt_many(const Fp* a, Fp* roots, std::uint64_t* is_square, std::size_t count) {
  std::size_t i = 0;
  // Eight at a time in AVX-512 IFMA where it runs; from three values on, a group of eight with
  // copies in its spare lanes costs less than the scalar lanes.
  if (detail::ifma_chosen()) {
    for (; i + 3 <= count; i += 8) {
      const std::size_t lanes = count - i < 8 ? count - i : 8;
      Fp in[8], out[8];
      for (std::size_t l = 0; l < 8; ++l) in[l] = a[i + (l < lanes ? l : 0)];
      detail::sqrt_eight_ifma(in, out);
      for (std::size_t l = 0; l < lanes; ++l) {
        roots[i + l] = out[l];
        is_square[i + l] = root_holds(a[i + l], out[l]);
      }
      if (lanes < 8) return;
    }
  }
  for (; i + 4 <= count; i += 4) sqrt_lanes<4>(a + i, roots + i, is_square + i);
  if (i + 2 <= count) {
    sqrt_lanes<2>(a + i, roots + i, is_square + i);
    i += 2;
  }
  if (i < count) sqrt_lanes<1>(a + i, roots + i, is_square + i);
}

}  // namespace ectally::field
