#pragma once
// The record loop of aggregation, shared by the reader of a whole text and the one that takes
// over the end of a text whose runs of whole ballots were summed on other threads.

#include <vector>

#include "group/group.h"

namespace ectally {

// Adds every further ballot of `ballots` into `sums` (the C1 and C2 sums of each option, in
// option order): while a token can be read, it opens a ballot, whose other reads are not
// tested, so a text that ends inside a ballot still completes it from what was read last.
void add_ballot_records(const Curve& curve, PointTokenReader& reader, TokenStream& ballots,
                        std::vector<Point>& sums);

}  // namespace ectally
