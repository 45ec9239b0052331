#pragma once
// Where the lane field runs in AVX-512 IFMA, and the region of a translation unit compiled for
// it. A unit that uses the IFMA backend includes every header it needs first, then opens the
// region, and includes the lane templates inside it:
//   #include <immintrin.h>
//   #include "field/lane_constants.h"
//   #include ...                        (everything else)
//   #include "field/lanes_target.h"
//   #if ECTALLY_HAS_IFMA_LANES
//   ECTALLY_IFMA_BEGIN
//   #include "field/lanes_ifma.h"       (field/lanes.h and the backend)
//   ... code that instantiates the templates on IfmaLanes alone ...
//   ECTALLY_IFMA_END
//   #endif
// Nothing compiled for AVX-512 may be a function that other units compile too: a plain inline
// function defined in the region would be, which is why the lane headers hold templates over
// the backend alone, and why everything else is included before the region opens. No unit is
// compiled with AVX-512 as a whole: the rest of the library runs on any x86-64.

#if defined(__x86_64__) && defined(ECTALLY_FIELD_ASM) && (defined(__GNUC__) || defined(__clang__))
#define ECTALLY_HAS_IFMA_LANES 1
#else
#define ECTALLY_HAS_IFMA_LANES 0
#endif

#if defined(__clang__)
// _Pragma takes one string literal, which must not be split.
// clang-format off
#define ECTALLY_IFMA_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512ifma\"))), apply_to = function)")
// clang-format on
#define ECTALLY_IFMA_END _Pragma("clang attribute pop")
#else
#define ECTALLY_IFMA_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512ifma\")")
#define ECTALLY_IFMA_END _Pragma("GCC pop_options")
#endif

namespace ectally::field::detail {

// Whether this build has the lanes of AVX-512 IFMA and the processor runs them (AVX-512F and
// IFMA), with the assembly field chosen: the portable path keeps to the portable code.
bool ifma_chosen() noexcept;

}  // namespace ectally::field::detail
