#include "field/sqrt_ifma.h"

#if defined(__x86_64__) && defined(ECTALLY_FIELD_HAS_ADX) && \
    (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ECTALLY_HAS_IFMA_ROOTS 1
#endif

namespace ectally::field::detail {

#ifdef ECTALLY_HAS_IFMA_ROOTS
namespace {

constexpr std::uint64_t kMask52 = (std::uint64_t{1} << 52) - 1;

// A value's 52-bit limbs, least significant first, from its four 64-bit ones.
constexpr void to_52(const std::uint64_t (&v)[4], std::uint64_t (&out)[5]) {
  out[0] = v[0] & kMask52;
  out[1] = ((v[0] >> 52) | (v[1] << 12)) & kMask52;
  out[2] = ((v[1] >> 40) | (v[2] << 24)) & kMask52;
  out[3] = ((v[2] >> 28) | (v[3] << 36)) & kMask52;
  out[4] = v[3] >> 16;
}

struct Limbs52 {
  std::uint64_t limb[5];
};

constexpr Limbs52 prime_52() {
  Limbs52 out{};
  to_52(kP, out.limb);
  return out;
}

// -p^-1 mod 2^52, by Newton's iteration mod 2^64 (each step doubles the correct bits).
constexpr std::uint64_t negated_inverse_52() {
  std::uint64_t inverse = kP[0];
  for (int i = 0; i < 6; ++i) inverse *= 2 - kP[0] * inverse;
  return (0 - inverse) & kMask52;
}

inline constexpr Limbs52 kP52 = prime_52();
inline constexpr std::uint64_t kK0 = negated_inverse_52();

struct Lanes {
  __m512i limb[5];
};

// x y 2^-260 mod p for eight pairs, below 2p for x and y below 2p (then x y < 2^510, and
// (x y + m p) / 2^260 < 2^250 + p), in normalised 52-bit limbs. Each lane's 64 bits take the
// sums of at most twenty products' halves of 52 bits with the carries: below 2^57.
__attribute__((target("avx512f,avx512ifma"))) inline Lanes mont_mul(const Lanes& x,
                                                                    const Lanes& y) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i k0 = _mm512_set1_epi64(static_cast<long long>(kK0));
  const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask52));
  __m512i p[5];
  for (int j = 0; j < 5; ++j) p[j] = _mm512_set1_epi64(static_cast<long long>(kP52.limb[j]));
  __m512i acc[6] = {zero, zero, zero, zero, zero, zero};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      acc[j] = _mm512_madd52lo_epu64(acc[j], x.limb[i], y.limb[j]);
      acc[j + 1] = _mm512_madd52hi_epu64(acc[j + 1], x.limb[i], y.limb[j]);
    }
    const __m512i m = _mm512_madd52lo_epu64(zero, acc[0], k0);
    for (int j = 0; j < 5; ++j) {
      acc[j] = _mm512_madd52lo_epu64(acc[j], m, p[j]);
      acc[j + 1] = _mm512_madd52hi_epu64(acc[j + 1], m, p[j]);
    }
    // The lowest limb is now 0 mod 2^52: its carry goes into the next, which takes its place.
    const __m512i carry = _mm512_maskz_srli_epi64(0xff, acc[0], 52);
    for (int j = 0; j < 5; ++j) acc[j] = acc[j + 1];
    acc[0] = _mm512_add_epi64(acc[0], carry);
    acc[5] = zero;
  }
  Lanes out;
  for (int j = 0; j < 4; ++j) {
    acc[j + 1] = _mm512_add_epi64(acc[j + 1], _mm512_maskz_srli_epi64(0xff, acc[j], 52));
    out.limb[j] = _mm512_and_si512(acc[j], mask);
  }
  out.limb[4] = acc[4];
  return out;
}

__attribute__((target("avx512f,avx512ifma"))) void chain(const Fp* a, Fp* roots) {
  // Into R = 2^260: a 2^256 times 2^260 2^-256 is a 2^260.
  static constexpr Fp kUp = detail::power_of_two(260);
  static constexpr Fp kDown = detail::power_of_two(252);
  alignas(64) std::uint64_t limbs[5][8];
  for (int l = 0; l < 8; ++l) {
    const Fp up = canonical(mul(a[l], kUp));
    std::uint64_t out[5];
    to_52(up.limb, out);
    for (int j = 0; j < 5; ++j) limbs[j][l] = out[j];
  }
  Lanes base;
  for (int j = 0; j < 5; ++j) base.limb[j] = _mm512_load_si512(limbs[j]);
  // The chain of sqrt (field/fp.cpp): the powers 5, 9, 13, 27, 33 and 39, then sixteen windows.
  const Lanes x2 = mont_mul(base, base);
  const Lanes x4 = mont_mul(x2, x2);
  const Lanes x5 = mont_mul(x4, base);
  const Lanes x9 = mont_mul(x5, x4);
  const Lanes x13 = mont_mul(x9, x4);
  const Lanes x26 = mont_mul(x13, x13);
  const Lanes x27 = mont_mul(x26, base);
  const Lanes x33 = mont_mul(mont_mul(x27, x5), base);
  const Lanes x39 = mont_mul(x26, x13);
  struct Step {
    int squarings;
    const Lanes* power;
  };
  const Step steps[] = {{5, &x9},  {8, &x27}, {6, &x9},   {9, &x9},  {33, &x13},
                        {4, &x13}, {7, &x13}, {4, &base}, {7, &x27}, {41, &x33},
                        {6, &x33}, {8, &x33}, {49, &x39}, {7, &x39}, {54, &x5}};
  Lanes root = x9;
  for (const Step& step : steps) {
    for (int i = 0; i < step.squarings; ++i) root = mont_mul(root, root);
    root = mont_mul(root, *step.power);
  }
  for (int j = 0; j < 5; ++j) _mm512_store_si512(limbs[j], root.limb[j]);
  for (int l = 0; l < 8; ++l) {
    // Five limbs below 2p < 2^255 back into four, then out of R = 2^260.
    const std::uint64_t v[5] = {limbs[0][l], limbs[1][l], limbs[2][l], limbs[3][l], limbs[4][l]};
    const Fp back{{v[0] | (v[1] << 52), (v[1] >> 12) | (v[2] << 40), (v[2] >> 24) | (v[3] << 28),
                   (v[3] >> 36) | (v[4] << 16)}};
    roots[l] = canonical(mul(back, kDown));
  }
}

bool processor_has_ifma() noexcept {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma");
}

}  // namespace

bool ifma_chosen() noexcept {
  static const bool chosen = adx_chosen() && processor_has_ifma();
  return chosen;
}

void sqrt_eight_ifma(const Fp* a, Fp* roots) { chain(a, roots); }

#else

bool ifma_chosen() noexcept { return false; }

void sqrt_eight_ifma(const Fp*, Fp*) {}

#endif

}  // namespace ectally::field::detail
