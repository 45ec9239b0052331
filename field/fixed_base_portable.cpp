// The eight-lane table product on plain words (field/fixed_base_lanes.h).
#include "field/lane_multiply.h"
#include "field/lanes_portable.h"

namespace ectally::field::detail {

void multiply_eight_portable(const FixedBase::Table* const (&tables)[8], const LaneDigits& digits,
                             G1 (&out)[8]) {
  lanes::multiply_eight<lanes::PortableLanes>(tables, digits, out);
}

}  // namespace ectally::field::detail
