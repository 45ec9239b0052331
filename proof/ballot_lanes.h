#pragma once
// The commitments of a version-1 ballot's bit proofs, every option's and the sum's together,
// by the eight-lane sums of field/window_sums.h: public values only (variable time).

#include <cstddef>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/scalar.h"

namespace ectally::proof {

// The tables of g and Y for the lanes, or none where the lanes do not run.
std::vector<field::WindowTable> lane_bases_var(const Election& election);

// For each pair (C1, C2) and its proof's "c0 c1 s0 s1" at scalars[4 i]: a0 = s0 g - c0 C1,
// b0 = s0 Y - c0 C2, a1 = s1 g - c1 C1 and b1 = s1 Y - c1 (C2 - g), affine, four to a pair.
// Only with bases.lanes made.
std::vector<Point> bit_commitments_var(const Curve& curve, const BallotBases& bases,
                                       const std::vector<Point>& c1, const std::vector<Point>& c2,
                                       const Scalar* scalars);

}  // namespace ectally::proof
