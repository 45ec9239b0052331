#include "election/small_log.h"

#include <algorithm>
#include <cmath>

#include "base/library_error.h"
#include "base/memory.h"

namespace ectally {
namespace {

// Points are converted to affine form in blocks: one shared inversion per block, and a small
// count found in the first block of giant steps stops the search early.
constexpr std::uint32_t kGiantBlock = 32;
constexpr std::uint32_t kBabyBlock = 1024;

std::uint32_t ceil_sqrt(std::uint64_t value) {
  auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
  while (root * root < value) ++root;
  while (root > 1 && (root - 1) * (root - 1) >= value) --root;
  return static_cast<std::uint32_t>(root);
}

}  // namespace

SmallLogSearch::SmallLogSearch(const Curve& curve, const Point& base, std::uint64_t bound)
    : curve_(curve),
      base_(base),
      bound_(bound),
      base_is_infinity_(curve.is_infinity(base)),
      baby_count_(std::max<std::uint32_t>(1, ceil_sqrt(bound))) {
  if (base_is_infinity_) return;
  check_memory(memory_for(baby_count_, sizeof(Entry)), "tally");
  index_.reserve(baby_count_ - 1);
  // j*base for j = 1 .. baby_count_ - 1, a block at a time.
  std::vector<Point> block;
  block.reserve(kBabyBlock);
  Point step = base;
  for (std::uint32_t first = 1; first < baby_count_; first += kBabyBlock) {
    block.clear();
    const std::uint32_t size = std::min(kBabyBlock, baby_count_ - first);
    for (std::uint32_t i = 0; i < size; ++i) {
      block.push_back(step);
      curve.add(step, step, base);
    }
    curve.make_affine_var(block);
    for (std::uint32_t i = 0; i < size; ++i) index_.push_back({key(block[i]), first + i});
  }
  std::sort(index_.begin(), index_.end());
  // step is now baby_count_ * base.
  giant_stride_ = step;
  curve.negate(giant_stride_);
  curve.make_affine(giant_stride_);
}

std::uint64_t SmallLogSearch::key(const Point& affine) {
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
  auto it = std::lower_bound(index_.begin(), index_.end(), Entry{wanted, 0});
  // The key is only part of x, and -P shares x with P: confirm on the whole point.
  for (; it != index_.end() && it->key == wanted; ++it) {
    SecretScalar j;
    j.value().limb[0] = it->step;
    Point candidate;
    curve_.multiply(candidate, base_, j);
    if (curve_.equal(affine, candidate)) {
      step = it->step;
      return true;
    }
  }
  return false;
}

std::uint64_t SmallLogSearch::find(const Point& target) const {
  if (base_is_infinity_) return curve_.is_infinity(target) ? 0 : bound_;

  // target - i*baby_count*base for i = 0, 1, ...; a baby step j there gives m = i*baby_count + j.
  // Base has prime order n, far above the bound, so at most one m matches.
  const std::uint64_t giant_count = (bound_ + baby_count_ - 1) / baby_count_;
  std::vector<Point> block;
  block.reserve(kGiantBlock);
  Point current = target;
  for (std::uint64_t first = 0; first < giant_count; first += kGiantBlock) {
    block.clear();
    const auto size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(kGiantBlock, giant_count - first));
    for (std::uint32_t i = 0; i < size; ++i) {
      block.push_back(current);
      curve_.add(current, current, giant_stride_);
    }
    curve_.make_affine_var(block);
    for (std::uint32_t i = 0; i < size; ++i) {
      std::uint32_t step = 0;
      if (matches_baby_step(block[i], step)) {
        const std::uint64_t m = (first + i) * baby_count_ + step;
        return m < bound_ ? m : bound_;
      }
    }
  }
  return bound_;
}

}  // namespace ectally
