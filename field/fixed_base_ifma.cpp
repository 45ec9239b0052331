// The eight-lane table product compiled for AVX-512 IFMA (field/fixed_base_lanes.h).
#include "base/wipe.h"
#include "field/fixed_base.h"
#include "field/fixed_base_lanes.h"
#include "field/fp.h"
#include "field/lane_constants.h"
#include "field/lanes_target.h"
#include "field/signed_digits.h"

#if ECTALLY_HAS_IFMA_LANES
#include <immintrin.h>

ECTALLY_IFMA_BEGIN
// The backend first: field/lanes.h, which it includes, must open inside the region.
// clang-format off
#include "field/lanes_ifma.h"
#include "field/lane_multiply.h"
// clang-format on

namespace ectally::field::detail {

void multiply_eight_ifma(const FixedBase::Table* const (&tables)[8], const LaneDigits& digits,
                         G1 (&out)[8]) {
  lanes::multiply_eight<lanes::IfmaLanes>(tables, digits, out);
}

}  // namespace ectally::field::detail

ECTALLY_IFMA_END
#else

namespace ectally::field::detail {

void multiply_eight_ifma(const FixedBase::Table* const (&)[8], const LaneDigits&, G1 (&)[8]) {}

}  // namespace ectally::field::detail

#endif
