#pragma once
// The one constant that Montgomery reduction mod p needs beside p itself.

#include <cstdint>

#include "field/constants.h"

namespace ectally::field {

namespace detail {

// -p^-1 mod 2^64 by Newton's iteration, each step doubling the correct low bits.
constexpr std::uint64_t negated_inverse(std::uint64_t odd) {
  std::uint64_t inverse = 1;
  for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
  return 0 - inverse;
}

}  // namespace detail

inline constexpr std::uint64_t kPNegInverse = detail::negated_inverse(kP[0]);

}  // namespace ectally::field
