#include "field/window_sums_ifma.h"

#include "field/lane_constants.h"
#include "field/lanes_target.h"
#include "field/window_digits.h"

#if ECTALLY_HAS_IFMA_LANES
ECTALLY_IFMA_BEGIN
#include "field/lanes_ifma.h"
#include "field/window_sums_lanes.h"
ECTALLY_IFMA_END
#endif

namespace ectally::field::lanes {

#if ECTALLY_HAS_IFMA_LANES

namespace {

ECTALLY_IFMA_BEGIN
// Every lane step inlined into the loops: a product's five limb vectors then stay in registers
// instead of passing through memory at each call.
__attribute__((flatten)) void ifma_tables(const Fp (&x)[kSumLanes], const Fp (&y)[kSumLanes],
                                          GroupTables& words) {
  tables_in_lanes<IfmaLanes>(x, y, words);
}

__attribute__((flatten)) void ifma_sums(const LaneDigits (&digits)[kSumLanes], LaneSums& out) {
  sums_in_lanes<IfmaLanes>(digits, out);
}
ECTALLY_IFMA_END

constexpr WindowKernels kIfmaKernels{ifma_tables, ifma_sums};

}  // namespace

const WindowKernels* ifma_window_kernels() noexcept {
  return detail::ifma_chosen() ? &kIfmaKernels : nullptr;
}

#else

const WindowKernels* ifma_window_kernels() noexcept { return nullptr; }

#endif

}  // namespace ectally::field::lanes
