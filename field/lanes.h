#pragma once
// Eight elements of the field side by side, one in each 64-bit lane of a vector: each element
// in five 52-bit limbs (least significant first) and in Montgomery form with R = 2^260, so that
// the 52-bit multiply-adds of AVX-512 IFMA (vpmadd52luq/vpmadd52huq) make a product's limbs.
// Written once over a backend B, which gives the vector type and its instructions:
//   using V                               eight 64-bit lanes
//   zero(), broadcast(c), load(p), store(p, v)    (p: eight words, 64-byte aligned)
//   add, sub, bit_and, bit_or, bit_xor (lane by lane, mod 2^64)
//   shift_right<S>, shift_right_signed<S>, shift_left<S>
//   select(mask, a, b)                    mask's bits from a, the others from b
//   madd52lo(acc, x, y), madd52hi(acc, x, y)
//                                         acc + the low or the high 52 bits of the 104-bit
//                                         product of x's and y's low 52 bits
// field/lanes_ifma.h is the backend of AVX-512 IFMA, field/lanes_portable.h the same results
// on plain 64-bit words for any processor (and for the timing check, which cannot run AVX-512).
//
// Every value here has normalised limbs, each below 2^52, which the multiply-adds need whole;
// a value v below 2^260 then has its top limb below 2^52 too. Values are not kept below 2p:
// each function states the bound it gives in multiples of p and what it needs of its inputs,
// and the callers keep the bounds (field/lane_g1.h argues them for the point formulas). Every
// function runs the same instructions whatever the values; a mask is all ones or all zeros in
// each lane.
//
// Only templates over the backend live here, with no plain inline function: a translation unit
// compiled for AVX-512 includes this header inside its target region (field/lanes_target.h),
// and a plain function compiled there would be another unit's function compiled differently.

#include <cstdint>

#include "field/fp.h"
#include "field/lane_constants.h"

#define ECTALLY_FIELD_LANES_INCLUDED 1

namespace ectally::field::lanes {

template <class B>
struct Lanes {
  typename B::V limb[5];
};

template <class B>
Lanes<B> broadcast(const Limbs52& c) {
  Lanes<B> out;
  for (int j = 0; j < 5; ++j) out.limb[j] = B::broadcast(c.limb[j]);
  return out;
}

// Limb j of lane l from limbs[j][l], and back.
template <class B>
Lanes<B> load(const std::uint64_t (&limbs)[5][8]) {
  Lanes<B> out;
  for (int j = 0; j < 5; ++j) out.limb[j] = B::load(limbs[j]);
  return out;
}

template <class B>
void store(const Lanes<B>& a, std::uint64_t (&limbs)[5][8]) {
  for (int j = 0; j < 5; ++j) B::store(limbs[j], a.limb[j]);
}

// Carries each limb's bits above 52 into the next: the value stays, the limbs become
// normalised. Limbs below 2^63; the top limb keeps what reaches it.
template <class B>
void carry_up(typename B::V (&l)[5]) {
  const typename B::V mask = B::broadcast(kMask52);
  for (int j = 0; j < 4; ++j) {
    l[j + 1] = B::add(l[j + 1], B::template shift_right<52>(l[j]));
    l[j] = B::bit_and(l[j], mask);
  }
}

// The same for limbs that may be negative (two's complement, above -2^62): a limb's borrow is
// its arithmetic shift. The value must not be negative, so the top limb ends at or above zero.
template <class B>
void carry_up_signed(typename B::V (&l)[5]) {
  const typename B::V mask = B::broadcast(kMask52);
  for (int j = 0; j < 4; ++j) {
    l[j + 1] = B::add(l[j + 1], B::template shift_right_signed<52>(l[j]));
    l[j] = B::bit_and(l[j], mask);
  }
}

// x y 2^-260 mod p, below 2p, for x y < 2^260 p: both below 10p, say, or one below 2p and the
// other below 55p. The reduction is interleaved with the product, one limb of x at a time:
// after each, the lowest limb is 0 mod 2^52 and its carry moves up. Each accumulator limb
// takes at most twenty halves of 52 bits and the carries, below 2^57; the value at the end is
// (x y + m p) / 2^260 with m < 2^260, below x y / 2^260 + p < 2p.
template <class B>
Lanes<B> mul(const Lanes<B>& x, const Lanes<B>& y) {
  using V = typename B::V;
  const V zero = B::zero();
  const V k0 = B::broadcast(kK0);
  V p[5];
  for (int j = 0; j < 5; ++j) p[j] = B::broadcast(kP52.limb[j]);
  V acc[6] = {zero, zero, zero, zero, zero, zero};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      acc[j] = B::madd52lo(acc[j], x.limb[i], y.limb[j]);
      acc[j + 1] = B::madd52hi(acc[j + 1], x.limb[i], y.limb[j]);
    }
    const V m = B::madd52lo(zero, acc[0], k0);
    for (int j = 0; j < 5; ++j) {
      acc[j] = B::madd52lo(acc[j], m, p[j]);
      acc[j + 1] = B::madd52hi(acc[j + 1], m, p[j]);
    }
    const V carry = B::template shift_right<52>(acc[0]);
    for (int j = 0; j < 5; ++j) acc[j] = acc[j + 1];
    acc[0] = B::add(acc[0], carry);
    acc[5] = zero;
  }
  Lanes<B> out;
  for (int j = 0; j < 5; ++j) out.limb[j] = acc[j];
  carry_up<B>(out.limb);
  return out;
}

// x^2 2^-260 mod p, below 2p, for x below 10p.
template <class B>
Lanes<B> sqr(const Lanes<B>& x) {
  return mul<B>(x, x);
}

// a + b, for a + b below 2^260.
template <class B>
Lanes<B> add(const Lanes<B>& a, const Lanes<B>& b) {
  Lanes<B> out;
  for (int j = 0; j < 5; ++j) out.limb[j] = B::add(a.limb[j], b.limb[j]);
  carry_up<B>(out.limb);
  return out;
}

// a - b + K p, for b below (K - 1) p (field/lane_constants.h, spread_multiple): at most a + K p.
template <int K, class B>
Lanes<B> sub(const Lanes<B>& a, const Lanes<B>& b) {
  static_assert(K >= 2 && K <= 64);
  static constexpr Limbs52 kOffset = spread_multiple(K);
  Lanes<B> out;
  for (int j = 0; j < 5; ++j)
    out.limb[j] = B::sub(B::add(a.limb[j], B::broadcast(kOffset.limb[j])), b.limb[j]);
  carry_up<B>(out.limb);
  return out;
}

// K p - a, for a below (K - 1) p: at most K p.
template <int K, class B>
Lanes<B> neg(const Lanes<B>& a) {
  Lanes<B> zero;
  for (int j = 0; j < 5; ++j) zero.limb[j] = B::zero();
  return sub<K, B>(zero, a);
}

// C a, for C a below 2^260, by shifts of the limbs (each below 16 2^52) and one carry.
template <unsigned C, class B>
Lanes<B> times(const Lanes<B>& a) {
  static_assert(C >= 2 && C < 16);
  Lanes<B> out;
  for (int j = 0; j < 5; ++j) {
    typename B::V sum = B::zero();
    if constexpr ((C & 1) != 0) sum = a.limb[j];
    if constexpr ((C & 2) != 0) sum = B::add(sum, B::template shift_left<1>(a.limb[j]));
    if constexpr ((C & 4) != 0) sum = B::add(sum, B::template shift_left<2>(a.limb[j]));
    if constexpr ((C & 8) != 0) sum = B::add(sum, B::template shift_left<3>(a.limb[j]));
    out.limb[j] = sum;
  }
  carry_up<B>(out.limb);
  return out;
}

// a mod p up to one p: below (1 + 2^-11) p < 2p, for any a below 2^260. The quotient
// q = floor(floor(a / 2^240) floor(2^272 / p) / 2^32) is at most a / p and more than
// a / p - 1 - 2^-11, and below 2^7; q p is subtracted limb by limb.
template <class B>
Lanes<B> reduce(const Lanes<B>& a) {
  using V = typename B::V;
  const V zero = B::zero();
  const V top = B::template shift_right<32>(a.limb[4]);  // floor(a / 2^240), below 2^20
  const V q = B::template shift_right<32>(B::madd52lo(zero, top, B::broadcast(kReciprocal272)));
  V l[5];
  V high_below = zero;
  for (int j = 0; j < 5; ++j) {
    const V pj = B::broadcast(kP52.limb[j]);
    l[j] = B::sub(B::sub(a.limb[j], B::madd52lo(zero, q, pj)), high_below);
    high_below = B::madd52hi(zero, q, pj);
  }
  carry_up_signed<B>(l);
  Lanes<B> out;
  for (int j = 0; j < 5; ++j) out.limb[j] = l[j];
  return out;
}

// The value below p that a below 2p stands for.
template <class B>
Lanes<B> canonical(const Lanes<B>& a) {
  using V = typename B::V;
  V d[5];
  for (int j = 0; j < 5; ++j) d[j] = B::sub(a.limb[j], B::broadcast(kP52.limb[j]));
  carry_up_signed<B>(d);
  // a - p is negative, so a is kept, where the top limb's sign is set.
  const V below_p = B::template shift_right_signed<63>(d[4]);
  Lanes<B> out;
  for (int j = 0; j < 5; ++j) out.limb[j] = B::select(below_p, a.limb[j], d[j]);
  return out;
}

// mask ? a : b, lane by lane.
template <class B>
Lanes<B> select(const typename B::V& mask, const Lanes<B>& a, const Lanes<B>& b) {
  Lanes<B> out;
  for (int j = 0; j < 5; ++j) out.limb[j] = B::select(mask, a.limb[j], b.limb[j]);
  return out;
}

// All ones in the lanes where x is zero.
template <class B>
typename B::V zero_mask(const typename B::V& x) {
  const typename B::V either = B::bit_or(x, B::sub(B::zero(), x));
  return B::sub(B::template shift_right<63>(either), B::broadcast(1));
}

// All ones in the lanes where x equals c.
template <class B>
typename B::V equal_mask(const typename B::V& x, std::uint64_t c) {
  return zero_mask<B>(B::bit_xor(x, B::broadcast(c)));
}

// Eight elements of the scalar field's form (below 2p, R = 2^256) into lane form, below 2p.
template <class B>
Lanes<B> from_fp(const Fp* eight) {
  alignas(64) std::uint64_t limbs[5][8];
  for (int l = 0; l < 8; ++l) {
    const Limbs52 v = to_52(eight[l].limb);
    for (int j = 0; j < 5; ++j) limbs[j][l] = v.limb[j];
  }
  return mul<B>(load<B>(limbs), broadcast<B>(kIntoLanes));
}

// Back to the scalar field's form, below p, for a below 55p.
template <class B>
void to_fp(const Lanes<B>& a, Fp* eight) {
  alignas(64) std::uint64_t limbs[5][8];
  store<B>(canonical<B>(mul<B>(a, broadcast<B>(kOutOfLanes))), limbs);
  for (int l = 0; l < 8; ++l) {
    const std::uint64_t v[5] = {limbs[0][l], limbs[1][l], limbs[2][l], limbs[3][l], limbs[4][l]};
    eight[l] = from_52(v);
  }
}

}  // namespace ectally::field::lanes
