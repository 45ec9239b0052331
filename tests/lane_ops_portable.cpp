/*
 * Instantiates the lane function table over PortableLanes, outside the AVX-512 region.
 */
#include "field/lanes_portable.h"
#include "tests/lane_ops_impl.h"

namespace ectally::testing {

LaneOps portable_lane_ops() { return LaneOpsOf<field::lanes::PortableLanes>::make("portable"); }

}  // namespace ectally::testing
