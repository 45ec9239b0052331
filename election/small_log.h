#pragma once
// Small discrete logarithms: the smallest m in [0, bound) with m*base equal to a target, found
// with a baby-step giant-step search. The table of baby steps is built once and serves every
// target, so each further target costs about sqrt(bound) additions, not `bound` multiplications.
// The table holds 16 bytes for each of the ceil(sqrt(bound)) baby steps: 1.6 MB for a bound of
// 10^10, 16 MiB for 2^40. Everything here is public data: the counts are the election's result.

#include <cstdint>
#include <vector>

#include "group/curve.h"

namespace ectally {

class SmallLogSearch {
 public:
  // The largest bound a search takes: counts up to about 10^12, any election's.
  static constexpr std::uint64_t kMaxBound = std::uint64_t{1} << 40;

  // `bound` from 1 to kMaxBound.
  SmallLogSearch(const Curve& curve, const Point& base, std::uint64_t bound);

  // The smallest m below the bound with m*base == target, or the bound itself when there is
  // none. With base at infinity every m gives the point at infinity, so that target gives 0
  // and every other target the bound.
  std::uint64_t find(const Point& target) const;

 private:
  struct Entry {
    std::uint64_t key;  // the low 64 bits of the x of step*base
    std::uint32_t step;
    bool operator<(const Entry& other) const {
      return key < other.key || (key == other.key && step < other.step);
    }
  };

  static std::uint64_t key(const Point& affine);
  bool matches_baby_step(const Point& affine, std::uint32_t& step) const;

  const Curve& curve_;
  Point base_;
  std::uint64_t bound_;
  bool base_is_infinity_;
  std::uint32_t baby_count_;
  std::vector<Entry> index_;  // the baby steps 1 .. baby_count_ - 1, sorted by key
  Point giant_stride_;        // -(baby_count_ * base)
};

}  // namespace ectally
