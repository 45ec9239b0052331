#pragma once
// Montgomery multiplication and squaring mod p for x86-64 processors with BMI2 and ADX: mulx
// leaves the flags alone, and adcx and adox carry through two separate flags, so the low and
// the high halves of a row of products go into the accumulator as two interleaved carry chains.
// The same bounds as the portable code hold (inputs and result below 2p, 4p < 2^256), so no
// final subtraction is made. Every instruction runs whatever the values.
//
// The accumulator's registers rotate instead of moving: a reduction step clears its lowest
// limb, and that register, now zero, becomes the top limb of the next step.

#include <cstdint>

#include "field/constants.h"
#include "field/fp_limbs.h"
#include "field/montgomery.h"

#if defined(__x86_64__) && defined(ECTALLY_FIELD_ASM)
#define ECTALLY_FIELD_HAS_ADX 1

namespace ectally::field::detail {

#define ECTALLY_ADX_REG(name) "%[" #name "]"

// T0..T4 += m p with m = T0 (-p^-1) mod 2^64, which clears T0.
#define ECTALLY_ADX_REDUCE(T0, T1, T2, T3, T4) \
  "movq " ECTALLY_ADX_REG(T0) ", %%rdx\n\t"                                              \
  "imulq %[n0], %%rdx\n\t"                                                                \
  "xorl %k[lo], %k[lo]\n\t"                                                               \
  "mulxq %[p0], %[lo], %[hi]\n\t"                                                       \
  "adcxq %[lo], " ECTALLY_ADX_REG(T0) "\n\t"                                              \
  "adoxq %[hi], " ECTALLY_ADX_REG(T1) "\n\t"                                              \
  "mulxq %[p1], %[lo], %[hi]\n\t"                                                       \
  "adcxq %[lo], " ECTALLY_ADX_REG(T1) "\n\t"                                              \
  "adoxq %[hi], " ECTALLY_ADX_REG(T2) "\n\t"                                              \
  "mulxq %[p2], %[lo], %[hi]\n\t"                                                      \
  "adcxq %[lo], " ECTALLY_ADX_REG(T2) "\n\t"                                              \
  "adoxq %[hi], " ECTALLY_ADX_REG(T3) "\n\t"                                              \
  "mulxq %[p3], %[lo], %[hi]\n\t"                                                      \
  "adcxq %[lo], " ECTALLY_ADX_REG(T3) "\n\t"                                              \
  "adoxq %[hi], " ECTALLY_ADX_REG(T4) "\n\t"                                              \
  "adcxq " ECTALLY_ADX_REG(T0) ", " ECTALLY_ADX_REG(T4) "\n\t"

// T0..T4 += a b[OFFSET / 8], with T4 zero on entry; a's limbs are the operands a0..a3 (each in
// a register or in memory, as the compiler has them).
#define ECTALLY_ADX_ROW(OFFSET, T0, T1, T2, T3, T4) \
  "movq " #OFFSET "(%[b]), %%rdx\n\t"                                                      \
  "xorl %k[lo], %k[lo]\n\t"                                                               \
  "mulxq %[a0], %[lo], %[hi]\n\t"                                                         \
  "adcxq %[lo], " ECTALLY_ADX_REG(T0) "\n\t"                                              \
  "adoxq %[hi], " ECTALLY_ADX_REG(T1) "\n\t"                                              \
  "mulxq %[a1], %[lo], %[hi]\n\t"                                                         \
  "adcxq %[lo], " ECTALLY_ADX_REG(T1) "\n\t"                                              \
  "adoxq %[hi], " ECTALLY_ADX_REG(T2) "\n\t"                                              \
  "mulxq %[a2], %[lo], %[hi]\n\t"                                                         \
  "adcxq %[lo], " ECTALLY_ADX_REG(T2) "\n\t"                                              \
  "adoxq %[hi], " ECTALLY_ADX_REG(T3) "\n\t"                                              \
  "mulxq %[a3], %[lo], %[hi]\n\t"                                                         \
  "adcxq %[lo], " ECTALLY_ADX_REG(T3) "\n\t"                                              \
  "adcxq " ECTALLY_ADX_REG(T4) ", %[hi]\n\t"                                              \
  "adoxq %[hi], " ECTALLY_ADX_REG(T4) "\n\t"

// t R^-1 mod p, below 2p, for t = lo + 2^256 hi below p 2^256 (lo in t0..t3, hi in t4..t7):
// Montgomery reduction of the low half, to which the high half is added. The reduced low half
// is at most p and the high half below p. Each step waits only on the limb it clears, so the
// processor runs the steps alongside the products that make the higher limbs.
inline Fp reduce_adx(std::uint64_t t0, std::uint64_t t1, std::uint64_t t2, std::uint64_t t3,
                     std::uint64_t t4, std::uint64_t t5, std::uint64_t t6, std::uint64_t t7) {
  std::uint64_t top, lo, hi;
  __asm__("xorl %k[top], %k[top]\n\t"              //
          ECTALLY_ADX_REDUCE(t0, t1, t2, t3, top)  //
          ECTALLY_ADX_REDUCE(t1, t2, t3, top, t0)  //
          ECTALLY_ADX_REDUCE(t2, t3, top, t0, t1)  //
          ECTALLY_ADX_REDUCE(t3, top, t0, t1, t2)  //
          "addq %[t4], %[top]\n\t"
          "adcq %[t5], %[t0]\n\t"
          "adcq %[t6], %[t1]\n\t"
          "adcq %[t7], %[t2]\n\t"
          : [t0] "+&r"(t0), [t1] "+&r"(t1), [t2] "+&r"(t2), [t3] "+&r"(t3), [top] "=&r"(top),
            [lo] "=&r"(lo), [hi] "=&r"(hi)
          : [t4] "r"(t4), [t5] "r"(t5), [t6] "r"(t6), [t7] "r"(t7), [p0] "m"(kP[0]),
            [p1] "m"(kP[1]), [p2] "m"(kP[2]), [p3] "m"(kP[3]), [n0] "m"(kPNegInverse)
          : "rdx", "cc");
  return Fp{{top, t0, t1, t2}};
}

// a b R^-1 mod p, below 2p, for a and b below 2p: the whole product first, row by row, then its
// reduction. a b < 4p^2 < p 2^256, as reduce_adx needs. Reducing row by row instead would make
// every row wait on the reduction step before it; this order has the shorter chain of
// dependent steps.
inline Fp mul_adx(const Fp& a, const Fp& b) {
  // a's limbs as values, which the compiler may keep in registers from the product before;
  // b is read where it is.
  const std::uint64_t a0 = a.limb[0], a1 = a.limb[1], a2 = a.limb[2], a3 = a.limb[3];
  std::uint64_t t0, t1, t2, t3, t4, t5, t6, t7, lo, hi;
  __asm__(
      // The first row: t = a b[0].
      "movq 0(%[b]), %%rdx\n\t"
      "mulxq %[a0], %[t0], %[t1]\n\t"
      "mulxq %[a1], %[lo], %[t2]\n\t"
      "addq %[lo], %[t1]\n\t"
      "mulxq %[a2], %[lo], %[t3]\n\t"
      "adcq %[lo], %[t2]\n\t"
      "mulxq %[a3], %[lo], %[t4]\n\t"
      "adcq %[lo], %[t3]\n\t"
      "adcq $0, %[t4]\n\t"
      "xorl %k[t5], %k[t5]\n\t"
      "xorl %k[t6], %k[t6]\n\t"
      "xorl %k[t7], %k[t7]\n\t"                //
      ECTALLY_ADX_ROW(8, t1, t2, t3, t4, t5)   //
      ECTALLY_ADX_ROW(16, t2, t3, t4, t5, t6)  //
      ECTALLY_ADX_ROW(24, t3, t4, t5, t6, t7)
      : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
        [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : [a0] "rm"(a0), [a1] "rm"(a1), [a2] "rm"(a2), [a3] "rm"(a3), [b] "r"(b.limb), "m"(b)
      : "rdx", "cc");
  return reduce_adx(t0, t1, t2, t3, t4, t5, t6, t7);
}

// a^2 R^-1 mod p, below 2p, for a below 2p: the whole square first (each product of two
// different limbs once, doubled, plus the limbs' squares), then its reduction; a^2 < 4p^2 <
// p 2^256.
inline Fp sqr_adx(const Fp& x) {
  const std::uint64_t a0 = x.limb[0], a1 = x.limb[1], a2 = x.limb[2], a3 = x.limb[3];
  std::uint64_t t0, t1, t2, t3, t4, t5, t6, t7, lo, hi;
  __asm__(
      "movq %[a0], %%rdx\n\t"
      "mulxq %[a1], %[t1], %[t2]\n\t"
      "mulxq %[a2], %[lo], %[t3]\n\t"
      "addq %[lo], %[t2]\n\t"
      "mulxq %[a3], %[lo], %[t4]\n\t"
      "adcq %[lo], %[t3]\n\t"
      "adcq $0, %[t4]\n\t"
      "movq %[a1], %%rdx\n\t"
      "mulxq %[a2], %[lo], %[hi]\n\t"
      "mulxq %[a3], %[t0], %[t5]\n\t"
      "addq %[lo], %[t3]\n\t"
      "adcq %[hi], %[t4]\n\t"
      "adcq $0, %[t5]\n\t"
      "addq %[t0], %[t4]\n\t"
      "adcq $0, %[t5]\n\t"
      "movq %[a2], %%rdx\n\t"
      "mulxq %[a3], %[lo], %[t6]\n\t"
      "addq %[lo], %[t5]\n\t"
      "adcq $0, %[t6]\n\t"
      // Doubling on the carry flag, the squares on the overflow flag.
      "xorl %k[t7], %k[t7]\n\t"
      "movq %[a0], %%rdx\n\t"
      "mulxq %%rdx, %[t0], %[hi]\n\t"
      "adcxq %[t1], %[t1]\n\t"
      "adoxq %[hi], %[t1]\n\t"
      "movq %[a1], %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adcxq %[t2], %[t2]\n\t"
      "adoxq %[lo], %[t2]\n\t"
      "adcxq %[t3], %[t3]\n\t"
      "adoxq %[hi], %[t3]\n\t"
      "movq %[a2], %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adcxq %[t4], %[t4]\n\t"
      "adoxq %[lo], %[t4]\n\t"
      "adcxq %[t5], %[t5]\n\t"
      "adoxq %[hi], %[t5]\n\t"
      "movq %[a3], %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adcxq %[t6], %[t6]\n\t"
      "adoxq %[lo], %[t6]\n\t"
      "adcxq %[t7], %[t7]\n\t"
      "adoxq %[hi], %[t7]\n\t"
      : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
        [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : [a0] "rm"(a0), [a1] "rm"(a1), [a2] "rm"(a2), [a3] "rm"(a3)
      : "rdx", "cc");
  return reduce_adx(t0, t1, t2, t3, t4, t5, t6, t7);
}

#undef ECTALLY_ADX_ROW
#undef ECTALLY_ADX_REDUCE
#undef ECTALLY_ADX_REG

// Whether the processor has BMI2 and ADX.
bool processor_has_adx() noexcept;
// Whether it has them and the portable path is not asked for (ECTALLY_PORTABLE_FIELD=1 in the
// environment, to test that path on such a processor). adx_chosen decides once, at the first
// call, and holds to it.
bool adx_chosen_at_start() noexcept;

inline bool adx_chosen() noexcept {
  static const bool chosen = adx_chosen_at_start();
  return chosen;
}

}  // namespace ectally::field::detail

#endif
