#pragma once
// Eight square roots side by side in AVX-512 IFMA, one in each lane of the lane field
// (field/lanes.h). The scalar chain waits on the multiplier's 30 or so products a squaring;
// here eight lanes share each of a product's vector multiply-adds. The same chain as sqrt, the
// same results; every instruction runs whatever the values.

#include "field/fp.h"
#include "field/lanes_target.h"

namespace ectally::field::detail {

// roots[i] = a[i]^((p+1)/4) below p, for eight values below 2p. Only when ifma_chosen().
void sqrt_eight_ifma(const Fp* a, Fp* roots);

}  // namespace ectally::field::detail
