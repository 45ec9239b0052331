/*
 * Raises eight field elements together to one fixed power by an addition chain: a few small powers
 * are built first, then runs of squarings, each closed by a product with one of them. The exponent
 * is the same for all lanes, so they stay in step with no masks. Builds without the lanes get an
 * empty body instead.
 */
#include "field/sqrt_ifma.h"

#include "field/fp.h"
#include "field/lane_constants.h"
#include "field/lanes_target.h"

#if ECTALLY_HAS_IFMA_LANES
#include <immintrin.h>

ECTALLY_IFMA_BEGIN
#include "field/lanes_ifma.h"

namespace ectally::field::detail {

void sqrt_eight_ifma(const Fp* a, Fp* roots) {
  using lanes::IfmaLanes;
  using L = lanes::Lanes<IfmaLanes>;
  const auto mul = [](const L& x, const L& y) { return lanes::mul<IfmaLanes>(x, y); };
  // Every power stays below 2p, the products' bound for inputs below 2p.
  const L base = lanes::from_fp<IfmaLanes>(a);
  // The chain of sqrt (field/fp.cpp): the powers 5, 9, 13, 27, 33 and 39, then sixteen windows.
  const L x2 = mul(base, base);
  const L x4 = mul(x2, x2);
  const L x5 = mul(x4, base);
  const L x9 = mul(x5, x4);
  const L x13 = mul(x9, x4);
  const L x26 = mul(x13, x13);
  const L x27 = mul(x26, base);
  const L x33 = mul(mul(x27, x5), base);
  const L x39 = mul(x26, x13);
  struct Step {
    int squarings;
    const L* power;
  };
  // Each step turns root = a^e into a^(e 2^squarings + power): from a^9, the first gives exponent
  // 9 * 32 + 9 = 297. The order of the steps spells the exponent, so none may move.
  const Step steps[] = {{5, &x9},  {8, &x27}, {6, &x9},   {9, &x9},  {33, &x13},
                        {4, &x13}, {7, &x13}, {4, &base}, {7, &x27}, {41, &x33},
                        {6, &x33}, {8, &x33}, {49, &x39}, {7, &x39}, {54, &x5}};
  L root = x9;
  for (const Step& step : steps) {
    for (int i = 0; i < step.squarings; ++i) root = lanes::sqr<IfmaLanes>(root);
    root = mul(root, *step.power);
  }
  lanes::to_fp<IfmaLanes>(root, roots);
}

}  // namespace ectally::field::detail

ECTALLY_IFMA_END
#else

namespace ectally::field::detail {

// Leaves the roots unwritten, so callers must test ifma_chosen() first.
void sqrt_eight_ifma(const Fp*, Fp*) {}

}  // namespace ectally::field::detail

#endif
