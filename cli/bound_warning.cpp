/*
 * Turns any verdict on the counts other than ECTALLY_OK into one warning line, leaving the exit
 * status alone.
 */
#include "cli/bound_warning.h"

#include <cstdio>

#include "proof/result_check.h"

namespace ectally {

void warn_of_counts_at_bound(const Text& counts, std::uint64_t search_bound) {
  const Verdict verdict = proof::unmatched_counts(counts, search_bound);
  if (verdict.status == ECTALLY_OK) return;
  std::fprintf(stderr, "ectally: warning: %s\n", verdict.message.c_str());
}

}  // namespace ectally
