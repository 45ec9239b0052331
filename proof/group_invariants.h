#pragma once
// The checking build's invariants above the field: with ECTALLY_VERIFY, every point a
// verifier reads must be an element of G1 (on the curve, whose every point is of the group's
// order n), which stops the process naming the reader when it is not; other builds compile the
// checks out. The strict reader never gives such a point, so one that arrives here was made by a
// fault in the code between the reader and its use.

#include <vector>

#include "group/curve.h"
#include "proof/proof_steps.h"
#include "proof/proofs.h"

namespace ectally::proof {

#ifdef ECTALLY_VERIFY
void check_in_group(const Point& point, const char* reader);
void check_in_group(const std::vector<Point>& points, const char* reader);
// g, h and, once it is known, Y.
void check_election_in_group(const Election& election, const char* reader);
// A version-2 bit proof's four commitments.
void check_in_group(const std::vector<BitProof>& proof, const char* reader);
#else
inline void check_in_group(const Point&, const char*) {}
inline void check_in_group(const std::vector<Point>&, const char*) {}
inline void check_election_in_group(const Election&, const char*) {}
inline void check_in_group(const std::vector<BitProof>&, const char*) {}
#endif

}  // namespace ectally::proof
