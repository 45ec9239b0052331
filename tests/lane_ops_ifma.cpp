/*
 * Builds the table of lane functions for the IFMA backend inside the region that lanes_target.h
 * opens, or hands back the portable table where ECTALLY_HAS_IFMA_LANES is zero.
 */
#include "field/fp.h"
#include "field/lane_constants.h"
#include "field/lanes_target.h"
#include "tests/lane_ops.h"

#if ECTALLY_HAS_IFMA_LANES
#include <immintrin.h>

ECTALLY_IFMA_BEGIN
#include "field/lanes_ifma.h"
#include "tests/lane_ops_impl.h"

namespace ectally::testing {

LaneOps ifma_lane_ops() { return LaneOpsOf<field::lanes::IfmaLanes>::make("ifma"); }

}  // namespace ectally::testing

ECTALLY_IFMA_END
#else

namespace ectally::testing {

LaneOps ifma_lane_ops() { return portable_lane_ops(); }

}  // namespace ectally::testing

#endif
