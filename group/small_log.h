#pragma once
// Small discrete logarithms: the smallest m in [0, bound) with m*base equal to a target, found
// with a baby-step giant-step search. The table of baby steps is built once and serves every
// target, so each further target costs about sqrt(bound) additions, not `bound` multiplications.

#include <cstdint>
#include <utility>
#include <vector>

#include "group/curve.h"

namespace ectally {

class SmallLogSearch {
 public:
  SmallLogSearch(const Curve& curve, const Point& base, std::uint32_t bound);

  // The smallest m below the bound with m*base == target, or the bound itself when there is
  // none. With base at infinity every m gives the point at infinity, so that target gives 0
  // and every other target the bound.
  std::uint32_t find(const Point& target) const;

 private:
  std::uint64_t key(const Point& affine) const;
  bool matches_baby_step(const Point& affine, std::uint32_t& step) const;

  const Curve& curve_;
  std::uint32_t bound_;
  bool base_is_infinity_;
  std::uint32_t baby_count_;
  std::vector<Point> baby_steps_;                               // j*base for j < baby_count_
  std::vector<std::pair<std::uint64_t, std::uint32_t>> index_;  // key of j*base, j; sorted
  Point giant_stride_;                                          // -(baby_count_ * base)
};

}  // namespace ectally
