#include "field/multi_multiply.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace ectally::field {
namespace {

// The GLV halves are below 2^127; signed digits of c bits carry at most one past the top bit,
// so windows covering 128 bits leave no carry out of the last.
constexpr unsigned kHalfBits = 128;
// Inputs are taken in slices of this many points: the slice's affine points, its digits and
// one window's buckets stay within the caches, and memory stays bounded however long the input.
constexpr std::size_t kSlicePoints = std::size_t{1} << 13;
constexpr unsigned kMaxWindowBits = 16;

unsigned windows_of(unsigned window_bits) { return (kHalfBits + window_bits - 1) / window_bits; }

// The window that minimises the additions: each window costs one addition per half and two per
// bucket for the sum of the buckets.
unsigned window_bits_for(std::size_t halves) {
  unsigned best = 1;
  std::size_t best_cost = std::numeric_limits<std::size_t>::max();
  for (unsigned bits = 1; bits <= kMaxWindowBits; ++bits) {
    const std::size_t cost = windows_of(bits) * (halves + (std::size_t{1} << bits));
    if (cost < best_cost) {
      best_cost = cost;
      best = bits;
    }
  }
  return best;
}

// The signed digits of a half k = sum d_w 2^(c w), -2^(c-1) <= d_w <= 2^(c-1): a window whose
// bits exceed 2^(c-1) becomes negative and carries one into the next. Written window by window,
// `stride` apart.
void recode(const std::uint64_t (&half)[2], unsigned window_bits, std::int32_t* digits,
            std::size_t stride) {
  const u128 value = (u128{half[1]} << 64) | half[0];
  const std::int32_t full = std::int32_t{1} << window_bits;
  const std::int32_t mask = full - 1;
  std::int32_t carry = 0;
  const unsigned windows = windows_of(window_bits);
  for (unsigned w = 0; w < windows; ++w) {
    const unsigned low = w * window_bits;
    const auto bits = low < 128
                          ? static_cast<std::int32_t>(static_cast<std::uint64_t>(value >> low) &
                                                      static_cast<std::uint64_t>(mask))
                          : 0;
    std::int32_t digit = bits + carry;
    carry = digit > full / 2 ? 1 : 0;
    digit -= carry * full;
    digits[w * stride] = digit;
  }
}

bool is_zero_half(const std::uint64_t (&half)[2]) { return (half[0] | half[1]) == 0; }

// The sum over one slice. Its buffers are kept from slice to slice.
class SliceSum {
 public:
  G1 operator()(const Scalar* scalars, const G1* points, std::size_t count) {
    gather(scalars, points, count);
    G1 sum = kInfinity;
    if (halves_.empty()) return sum;
    const unsigned windows = windows_of(window_bits_);
    buckets_.resize(std::size_t{1} << (window_bits_ - 1));
    for (unsigned w = windows; w-- > 0;) {
      if (!is_infinity(sum))
        for (unsigned d = 0; d < window_bits_; ++d) sum = dbl(sum);
      sum = add(sum, window_sum(&digits_[w * halves_.size()]));
    }
    return sum;
  }

 private:
  // The affine points +-P and +-lambda P for the nonzero halves of each scalar, and their digits.
  void gather(const Scalar* scalars, const G1* points, std::size_t count) {
    affine_.clear();
    split_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      if (is_infinity(points[i])) continue;
      const GlvSplit halves = split(scalars[i]);
      if (is_zero_half(halves.k1) && is_zero_half(halves.k2)) continue;
      affine_.push_back(points[i]);
      split_.push_back(halves);
    }
    scratch_.resize(affine_.size());
    to_affine_var(affine_.data(), scratch_.data(), affine_.size());

    halves_.clear();
    magnitudes_.clear();
    for (std::size_t i = 0; i < affine_.size(); ++i) {
      const GlvSplit& halves = split_[i];
      const G1& point = affine_[i];
      if (!is_zero_half(halves.k1)) {
        halves_.push_back(halves.k1_negative != 0 ? neg(point) : point);
        magnitudes_.push_back({halves.k1[0], halves.k1[1]});
      }
      if (!is_zero_half(halves.k2)) {
        const G1 image = endomorphism(point);
        halves_.push_back(halves.k2_negative != 0 ? neg(image) : image);
        magnitudes_.push_back({halves.k2[0], halves.k2[1]});
      }
    }
    window_bits_ = window_bits_for(halves_.size());
    const std::size_t stride = halves_.size();
    digits_.resize(windows_of(window_bits_) * stride);
    for (std::size_t h = 0; h < stride; ++h)
      recode(magnitudes_[h].limb, window_bits_, &digits_[h], stride);
  }

  // sum_j j B_j over the buckets B_j of one window, as the running sums B_top + ... + B_j added
  // up from the top.
  G1 window_sum(const std::int32_t* digits) {
    for (G1& bucket : buckets_) bucket = kInfinity;
    for (std::size_t h = 0; h < halves_.size(); ++h) {
      const std::int32_t digit = digits[h];
      if (digit == 0) continue;
      const G1& point = halves_[h];
      G1& bucket = buckets_[static_cast<std::size_t>(digit > 0 ? digit : -digit) - 1];
      const G1 term = digit > 0 ? point : neg(point);
      bucket = is_infinity(bucket) ? term : add_affine(bucket, term);
    }
    G1 running = kInfinity;
    G1 total = kInfinity;
    for (std::size_t j = buckets_.size(); j-- > 0;) {
      if (!is_infinity(buckets_[j])) running = add(running, buckets_[j]);
      if (!is_infinity(running)) total = add(total, running);
    }
    return total;
  }

  struct Magnitude {
    std::uint64_t limb[2];
  };

  std::vector<G1> affine_;
  std::vector<GlvSplit> split_;
  std::vector<Fp> scratch_;
  std::vector<G1> halves_;
  std::vector<Magnitude> magnitudes_;
  std::vector<std::int32_t> digits_;
  std::vector<G1> buckets_;
  unsigned window_bits_ = 1;
};

}  // namespace

G1 multi_multiply_var(const Scalar* scalars, const G1* points, std::size_t count) {
  SliceSum slice_sum;
  G1 sum = kInfinity;
  for (std::size_t begin = 0; begin < count; begin += kSlicePoints) {
    const std::size_t size = count - begin < kSlicePoints ? count - begin : kSlicePoints;
    sum = add(sum, slice_sum(scalars + begin, points + begin, size));
  }
  return sum;
}

}  // namespace ectally::field
