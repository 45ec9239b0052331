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
void ifma_to_words(const Fp (&values)[kSumLanes], LaneWord (&words)[kSumLanes]) {
  to_words<IfmaLanes>(values, words);
}

void ifma_sums(const LaneDigits (&digits)[kSumLanes], LaneSums& out) {
  sums_in_lanes<IfmaLanes>(digits, out);
}
ECTALLY_IFMA_END

constexpr WindowKernels kIfmaKernels{ifma_to_words, ifma_sums};

}  // namespace

const WindowKernels* ifma_window_kernels() noexcept {
  return detail::ifma_chosen() ? &kIfmaKernels : nullptr;
}

#else

const WindowKernels* ifma_window_kernels() noexcept { return nullptr; }

#endif

}  // namespace ectally::field::lanes
