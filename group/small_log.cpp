#include "group/small_log.h"

#include <algorithm>
#include <cmath>

#include "group/library_error.h"

namespace ectally {
namespace {

// Giant steps are converted to affine form in blocks: one shared inversion per block, and a
// small count found in the first block stops the search early.
constexpr std::uint32_t kGiantBlock = 32;

std::uint32_t ceil_sqrt(std::uint32_t value) {
  auto root = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(value)));
  while (static_cast<std::uint64_t>(root) * root < value) ++root;
  return root;
}

}  // namespace

SmallLogSearch::SmallLogSearch(const Curve& curve, const Point& base, std::uint32_t bound)
    : curve_(curve),
      bound_(bound),
      base_is_infinity_(curve.is_infinity(base)),
      baby_count_(std::max<std::uint32_t>(1, ceil_sqrt(bound))),
      giant_stride_(curve) {
  if (base_is_infinity_) return;
  baby_steps_.reserve(baby_count_);
  baby_steps_.emplace_back(curve);  // 0*base
  for (std::uint32_t j = 1; j < baby_count_; ++j) {
    baby_steps_.emplace_back(curve);
    curve.add(baby_steps_[j], baby_steps_[j - 1], base);
  }
  curve.add(giant_stride_, baby_steps_.back(), base);
  curve.negate(giant_stride_);
  curve.make_affine_var(baby_steps_);
  curve.make_affine(giant_stride_);

  index_.reserve(baby_count_);
  for (std::uint32_t j = 1; j < baby_count_; ++j) index_.emplace_back(key(baby_steps_[j]), j);
  std::sort(index_.begin(), index_.end());
}

std::uint64_t SmallLogSearch::key(const Point& affine) const {
  std::uint64_t x[4];
  field::to_integer(affine.value().x, x);
  return x[0];
}

bool SmallLogSearch::matches_baby_step(const Point& affine, std::uint32_t& step) const {
  if (curve_.is_infinity(affine)) {
    step = 0;
    return true;
  }
  const std::uint64_t wanted = key(affine);
  auto it = std::lower_bound(index_.begin(), index_.end(), std::make_pair(wanted, 0u));
  // The key is only part of x, and -P shares x with P: confirm on the whole point.
  for (; it != index_.end() && it->first == wanted; ++it) {
    if (curve_.equal(affine, baby_steps_[it->second])) {
      step = it->second;
      return true;
    }
  }
  return false;
}

std::uint32_t SmallLogSearch::find(const Point& target) const {
  if (base_is_infinity_) return curve_.is_infinity(target) ? 0 : bound_;

  // target - i*baby_count*base for i = 0, 1, ...; a baby step j there gives m = i*baby_count + j.
  // Base has prime order n, far above the bound, so at most one m matches.
  const std::uint32_t giant_count = (bound_ + baby_count_ - 1) / baby_count_;
  std::vector<Point> block;
  block.reserve(kGiantBlock);
  Point current = target;
  for (std::uint32_t first = 0; first < giant_count; first += kGiantBlock) {
    block.clear();
    const std::uint32_t size = std::min(kGiantBlock, giant_count - first);
    for (std::uint32_t i = 0; i < size; ++i) {
      block.push_back(current);
      curve_.add(current, current, giant_stride_);
    }
    curve_.make_affine_var(block);
    for (std::uint32_t i = 0; i < size; ++i) {
      std::uint32_t step = 0;
      if (matches_baby_step(block[i], step)) {
        const std::uint64_t m = static_cast<std::uint64_t>(first + i) * baby_count_ + step;
        return m < bound_ ? static_cast<std::uint32_t>(m) : bound_;
      }
    }
  }
  return bound_;
}

}  // namespace ectally
