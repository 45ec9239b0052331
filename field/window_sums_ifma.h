#pragma once
// The eight-lane sums' kernels on AVX-512 IFMA.

#include "field/window_digits.h"

namespace ectally::field::lanes {

// The kernels where the processor runs them and the assembly field is chosen, else null.
const WindowKernels* ifma_window_kernels() noexcept;

}  // namespace ectally::field::lanes
