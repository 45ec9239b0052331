#pragma once
// The warning of a tally whose counts reached the search bound. The counts themselves stay as
// they are on standard output: scripts read them, and the bound is how they say "none found".

#include <cstdint>

#include "base/text.h"

namespace ectally {

// Writes one warning line on standard error naming every option (from 1) whose count in
// `counts` (decimal counts separated by single spaces) is `search_bound`; nothing when none
// is.
void warn_of_counts_at_bound(const Text& counts, std::uint64_t search_bound);

}  // namespace ectally
