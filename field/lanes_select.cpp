#include <cstdlib>
#include <cstring>

#include "field/fp.h"
#include "field/lanes_target.h"

namespace ectally::field::detail {

#if ECTALLY_HAS_IFMA_LANES

namespace {

bool processor_has_ifma() noexcept {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma");
}

// ECTALLY_NO_IFMA=1 leaves the lanes out on a processor that has them, so that one machine can
// run, test and time the path of processors with mulx/adx but no AVX-512 IFMA.
bool ifma_declined() noexcept {
  const char* declined = std::getenv("ECTALLY_NO_IFMA");
  return declined != nullptr && std::strcmp(declined, "1") == 0;
}

}  // namespace

bool ifma_chosen() noexcept {
  static const bool chosen = adx_chosen() && processor_has_ifma() && !ifma_declined();
  return chosen;
}

#else

bool ifma_chosen() noexcept { return false; }

#endif

}  // namespace ectally::field::detail
