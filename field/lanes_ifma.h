#pragma once
// The lane field's backend of AVX-512 IFMA (field/lanes.h): a vector holds one limb of each of
// the eight elements. Included only inside a unit's AVX-512 region (field/lanes_target.h).

#ifdef ECTALLY_FIELD_LANES_INCLUDED
#error "field/lanes.h was included before the AVX-512 region opened"
#endif
#ifndef ECTALLY_FIELD_LANE_CONSTANTS_INCLUDED
#error "field/lane_constants.h belongs before the AVX-512 region, with every other header"
#endif

#include <immintrin.h>

#include "field/lanes.h"

namespace ectally::field::lanes {

struct IfmaLanes {
  using V = __m512i;

  static V zero() { return _mm512_setzero_si512(); }
  static V broadcast(std::uint64_t c) { return _mm512_set1_epi64(static_cast<long long>(c)); }
  static V load(const std::uint64_t* eight) { return _mm512_load_si512(eight); }
  static void store(std::uint64_t* eight, V v) { _mm512_store_si512(eight, v); }

  static V add(V a, V b) { return _mm512_add_epi64(a, b); }
  static V sub(V a, V b) { return _mm512_sub_epi64(a, b); }
  static V bit_and(V a, V b) { return _mm512_and_si512(a, b); }
  static V bit_or(V a, V b) { return _mm512_or_si512(a, b); }
  static V bit_xor(V a, V b) { return _mm512_xor_si512(a, b); }

  // The shifts under a mask of every lane: GCC 12 warns of the unmasked forms' undefined source.
  static constexpr __mmask8 kAll = 0xff;
  template <unsigned S>
  static V shift_right(V a) {
    return _mm512_maskz_srli_epi64(kAll, a, S);
  }
  template <unsigned S>
  static V shift_right_signed(V a) {
    return _mm512_maskz_srai_epi64(kAll, a, S);
  }
  template <unsigned S>
  static V shift_left(V a) {
    return _mm512_maskz_slli_epi64(kAll, a, S);
  }

  // 0xca: the bits of the second operand where the first is set, else the third's.
  static V select(V mask, V a, V b) { return _mm512_ternarylogic_epi64(mask, a, b, 0xca); }

  static V madd52lo(V acc, V x, V y) { return _mm512_madd52lo_epu64(acc, x, y); }
  static V madd52hi(V acc, V x, V y) { return _mm512_madd52hi_epu64(acc, x, y); }
};

}  // namespace ectally::field::lanes
