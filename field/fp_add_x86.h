#pragma once
// Addition and subtraction mod p for x86-64 in the base instruction set: one carry chain of
// add/adc or sub/sbb, then a conditional move that picks the reduced or the unreduced limbs by
// the final borrow. The portable code writes each carry as a comparison, which compilers turn
// into flag-to-register transfers; a point formula makes a dozen of these per product. Both
// keep values below 2p, as the portable code does, and every instruction runs whatever the
// values (cmov is a data move, not a branch).

#include <cstdint>

#include "field/constants.h"
#include "field/fp_limbs.h"

#if defined(__x86_64__) && defined(ECTALLY_FIELD_ASM)
#define ECTALLY_FIELD_HAS_X86_ADD 1

namespace ectally::field::detail {

// a + b, less 2p when that is not below 2p; a and b below 2p, so the sum has no carry out of
// 256 bits (2p < 2^255).
inline Fp add_x86(const Fp& a, const Fp& b) {
  std::uint64_t s0 = a.limb[0], s1 = a.limb[1], s2 = a.limb[2], s3 = a.limb[3];
  std::uint64_t d0, d1, d2, d3;
  __asm__(
      "addq %[b0], %[s0]\n\t"
      "adcq %[b1], %[s1]\n\t"
      "adcq %[b2], %[s2]\n\t"
      "adcq %[b3], %[s3]\n\t"
      "movq %[s0], %[d0]\n\t"
      "movq %[s1], %[d1]\n\t"
      "movq %[s2], %[d2]\n\t"
      "movq %[s3], %[d3]\n\t"
      "subq %[m0], %[d0]\n\t"
      "sbbq %[m1], %[d1]\n\t"
      "sbbq %[m2], %[d2]\n\t"
      "sbbq %[m3], %[d3]\n\t"
      // A borrow: the sum was below 2p and stays.
      "cmovcq %[s0], %[d0]\n\t"
      "cmovcq %[s1], %[d1]\n\t"
      "cmovcq %[s2], %[d2]\n\t"
      "cmovcq %[s3], %[d3]\n\t"
      : [s0] "+&r"(s0), [s1] "+&r"(s1), [s2] "+&r"(s2), [s3] "+&r"(s3), [d0] "=&r"(d0),
        [d1] "=&r"(d1), [d2] "=&r"(d2), [d3] "=&r"(d3)
      : [b0] "rm"(b.limb[0]), [b1] "rm"(b.limb[1]), [b2] "rm"(b.limb[2]), [b3] "rm"(b.limb[3]),
        [m0] "m"(k2P[0]), [m1] "m"(k2P[1]), [m2] "m"(k2P[2]), [m3] "m"(k2P[3])
      : "cc");
  return Fp{{d0, d1, d2, d3}};
}

// a - b, plus 2p when that borrows; a and b below 2p, so the result is below 2p.
inline Fp sub_x86(const Fp& a, const Fp& b) {
  std::uint64_t d0 = a.limb[0], d1 = a.limb[1], d2 = a.limb[2], d3 = a.limb[3];
  std::uint64_t e0, e1, e2, e3;
  __asm__(
      "subq %[b0], %[d0]\n\t"
      "sbbq %[b1], %[d1]\n\t"
      "sbbq %[b2], %[d2]\n\t"
      "sbbq %[b3], %[d3]\n\t"
      // All ones on a borrow, else zero: the 2p to add back.
      "sbbq %[e0], %[e0]\n\t"
      "movq %[e0], %[e1]\n\t"
      "movq %[e0], %[e2]\n\t"
      "movq %[e0], %[e3]\n\t"
      "andq %[m0], %[e0]\n\t"
      "andq %[m1], %[e1]\n\t"
      "andq %[m2], %[e2]\n\t"
      "andq %[m3], %[e3]\n\t"
      "addq %[e0], %[d0]\n\t"
      "adcq %[e1], %[d1]\n\t"
      "adcq %[e2], %[d2]\n\t"
      "adcq %[e3], %[d3]\n\t"
      : [d0] "+&r"(d0), [d1] "+&r"(d1), [d2] "+&r"(d2), [d3] "+&r"(d3), [e0] "=&r"(e0),
        [e1] "=&r"(e1), [e2] "=&r"(e2), [e3] "=&r"(e3)
      : [b0] "rm"(b.limb[0]), [b1] "rm"(b.limb[1]), [b2] "rm"(b.limb[2]), [b3] "rm"(b.limb[3]),
        [m0] "m"(k2P[0]), [m1] "m"(k2P[1]), [m2] "m"(k2P[2]), [m3] "m"(k2P[3])
      : "cc");
  return Fp{{d0, d1, d2, d3}};
}

}  // namespace ectally::field::detail

#endif
