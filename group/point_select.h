#pragma once
// Choosing between two points under a secret mask, without a branch or a memory index that
// depends on it: how a ballot carries g in its chosen option alone.

#include <cstdint>

#include "group/curve.h"

namespace ectally {

// All ones when a == b, else 0, without a branch on either.
inline std::uint32_t equal_mask(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t difference = a ^ b;
  // (difference | -difference) has its top bit set exactly when difference is not 0.
  return ((difference | (0u - difference)) >> 31) - 1u;
}

// target becomes `source` where mask is all ones and stays as it is where mask is 0. Both
// points end up in the same internal form whatever the mask.
void select_point(Point& target, const Point& source, std::uint32_t mask);

}  // namespace ectally
