#pragma once
// The signed 5-bit windows of a GLV half, read without branches on its bits: each half
// k = sum d_i 2^(5i) with -16 <= d_i <= 16, where d_i = b(5i - 1) + (bits 5i .. 5i + 4 of k) -
// 32 b(5i + 4); the terms b(5i + 4) 2^(5i + 5) cancel between neighbouring windows. 26 windows
// cover the halves, below 2^127, with the top window's sign bit clear.

#include <cstddef>
#include <cstdint>

#include "field/fp.h"

namespace ectally::field {

inline constexpr unsigned kWindowBits = 5;
inline constexpr int kWindows = 26;

inline std::uint64_t bit_at(const std::uint64_t (&half)[2], int bit) {
  if (bit < 0 || bit >= 128) return 0;  // the positions are public: no secret steers this
  const auto position = static_cast<unsigned>(bit);
  return (half[position / 64] >> (position % 64)) & 1;
}

// The window's digit as a magnitude and a mask that is all ones when it is negative.
inline std::uint64_t digit_at(const std::uint64_t (&half)[2], int window, std::uint64_t& negative) {
  const int low = window * static_cast<int>(kWindowBits);
  std::uint64_t bits = 0;
  for (unsigned j = 0; j < kWindowBits; ++j) bits |= bit_at(half, low + static_cast<int>(j)) << j;
  const std::uint64_t top = bits >> (kWindowBits - 1);
  const std::uint64_t digit = bits + bit_at(half, low - 1) - (top << kWindowBits);
  negative = mask_of(digit >> 63);
  return (digit ^ negative) - negative;
}

}  // namespace ectally::field
