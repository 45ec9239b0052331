#pragma once
// Eight square roots side by side in AVX-512 IFMA: each value in five 52-bit limbs, one limb of
// all eight values to a vector, Montgomery products with R = 2^260 by vpmadd52luq/vpmadd52huq.
// The scalar chain waits on the multiplier's 30 or so products a squaring; here eight lanes
// share each of a product's 55 vector multiplications. The same chain as sqrt, the same
// results; every instruction runs whatever the values.

#include <cstdint>

#include "field/fp.h"

namespace ectally::field::detail {

// Whether this build has the eight-lane roots and the processor runs them (AVX-512F and IFMA),
// with the assembly field chosen: the portable path keeps to the portable code.
bool ifma_chosen() noexcept;

// roots[i] = a[i]^((p+1)/4) below p, for eight values below 2p. Only when ifma_chosen().
void sqrt_eight_ifma(const Fp* a, Fp* roots);

}  // namespace ectally::field::detail
