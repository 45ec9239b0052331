/*
 * Answers at run time whether the IFMA lanes may be used; builds without them answer false.
 */
#include "field/fp.h"
#include "field/lanes_target.h"

namespace ectally::field::detail {

#if ECTALLY_HAS_IFMA_LANES

namespace {

bool processor_has_ifma() noexcept {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma");
}

}  // namespace

bool ifma_chosen() noexcept {
  // Evaluated once, on the first call, even with concurrent callers; later calls reuse the answer.
  static const bool chosen = adx_chosen() && processor_has_ifma();
  return chosen;
}

#else

bool ifma_chosen() noexcept { return false; }

#endif

}  // namespace ectally::field::detail
