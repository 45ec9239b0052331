#pragma once
// The lane field's functions (field/lanes.h) on plain arrays, once for each backend, so that
// the tests can give them any values in 52-bit limbs and read what they make: limbs[j][l] is
// limb j of lane l.

#include <cstdint>

#include "field/fp.h"

namespace ectally::testing {

using LaneLimbs = std::uint64_t[5][8];
using LaneWords = std::uint64_t[8];

struct LaneOps {
  const char* name;
  void (*mul)(const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& out);
  void (*sqr)(const LaneLimbs& a, LaneLimbs& out);
  void (*add)(const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& out);
  void (*sub3)(const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& out);
  void (*sub7)(const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& out);
  void (*neg2)(const LaneLimbs& a, LaneLimbs& out);
  void (*times3)(const LaneLimbs& a, LaneLimbs& out);
  void (*times8)(const LaneLimbs& a, LaneLimbs& out);
  void (*reduce)(const LaneLimbs& a, LaneLimbs& out);
  void (*canonical)(const LaneLimbs& a, LaneLimbs& out);
  void (*select)(const LaneWords& mask, const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& out);
  void (*equal_mask)(const LaneWords& x, std::uint64_t c, LaneWords& out);
  void (*from_fp)(const field::Fp* eight, LaneLimbs& out);
  void (*to_fp)(const LaneLimbs& a, field::Fp* eight);
};

LaneOps portable_lane_ops();
// Only where field::detail::ifma_chosen().
LaneOps ifma_lane_ops();

}  // namespace ectally::testing
