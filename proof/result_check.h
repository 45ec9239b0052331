#pragma once
// What the safe calls check in a result before handing it over.

#include <cstdint>

#include "base/text.h"
#include "base/verdict.h"

namespace ectally::proof {

// Which artifact a result is, so that a point of it can be named.
enum class PointNames { kParams, kPublicLine, kJointKey, kCiphertexts, kPartials };

// ECTALLY_E_INFINITY, naming the first point at infinity of `text`, or ECTALLY_OK. The writers
// mark that point with an empty x token, which no reader reads back as it was meant.
Verdict without_infinity(const Text& text, PointNames names);

// ECTALLY_E_COUNT_NOT_FOUND, naming the options whose count in `counts` is the search bound,
// or ECTALLY_OK.
Verdict unmatched_counts(const Text& counts, std::uint64_t search_bound);

}  // namespace ectally::proof
