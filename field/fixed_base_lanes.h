#pragma once
// Eight products by tables side by side (FixedBase::multiply_many): lane l computes k_l B_l
// from the table of B_l with the windows of k_l, exactly as FixedBase::multiply does, in the
// lane field (field/lanes.h, field/lane_g1.h). The algorithm is written once
// (field/lane_multiply.h) and compiled twice: for AVX-512 IFMA, and on plain words, which the
// tests check against it and the timing check runs under valgrind.

#include <cstdint>

#include "field/fixed_base.h"

namespace ectally::field::detail {

inline constexpr int kLaneWindows = FixedBase::kBlocks * FixedBase::kWindowsPerBlock;

// Each lane's signed windows of its scalar's two GLV halves: magnitude[h][w][l] of half h's
// window w in lane l, and negative[h][w][l] all ones where that digit with its half's sign is
// negative. Secret: its filler wipes it.
struct alignas(64) LaneDigits {
  std::uint64_t magnitude[2][kLaneWindows][8];
  std::uint64_t negative[2][kLaneWindows][8];
};

// Lane l's windows of k, in constant time.
void set_lane_digits(LaneDigits& digits, int lane, const Scalar& k);

// out[l] = k_l B_l for the tables of eight finite bases; the coordinates are below p.
void multiply_eight_ifma(const FixedBase::Table* const (&tables)[8], const LaneDigits& digits,
                         G1 (&out)[8]);
void multiply_eight_portable(const FixedBase::Table* const (&tables)[8], const LaneDigits& digits,
                             G1 (&out)[8]);

}  // namespace ectally::field::detail
