#include "field/multi_multiply.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace ectally::field {
namespace {

// The GLV halves are below 2^127; signed digits of c bits carry at most one past the top bit,
// so windows covering 128 bits leave no carry out of the last.
constexpr unsigned kHalfBits = 128;
// Digits up to 2^14 in magnitude fit an int16_t.
constexpr unsigned kMaxWindowBits = 15;
// Points brought to affine form with one inversion.
constexpr std::size_t kAffinePart = 4096;
// Below this many halves a window has too few buckets for batches of affine additions to pay
// for their shared inversion: the buckets stay projective.
constexpr std::size_t kBatchedFromHalves = 1024;
// Affine additions waiting for one shared inversion, at most; fewer when the buckets are few,
// since a point whose bucket is already waiting takes the slower projective way.
constexpr std::size_t kMaxBatch = 512;
constexpr std::size_t kPrefetchAhead = 8;

unsigned windows_of(unsigned window_bits) { return (kHalfBits + window_bits - 1) / window_bits; }

// The window that minimises the work: each window costs one addition per half, and two per
// bucket for the sum of its buckets, which are projective additions costing about twice as much
// as the batched affine additions that fill them.
unsigned window_bits_for(std::size_t halves) {
  const std::size_t bucket_weight = halves < kBatchedFromHalves ? 1 : 2;
  unsigned best = 1;
  std::size_t best_cost = std::numeric_limits<std::size_t>::max();
  for (unsigned bits = 1; bits <= kMaxWindowBits; ++bits) {
    const std::size_t cost = windows_of(bits) * (halves + bucket_weight * (std::size_t{1} << bits));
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
void recode(const std::uint64_t (&half)[2], unsigned window_bits, std::int16_t* digits,
            std::size_t stride) {
  const u128 value = (u128{half[1]} << 64) | half[0];
  const std::uint64_t full = std::uint64_t{1} << window_bits;
  std::uint64_t carry = 0;
  const unsigned windows = windows_of(window_bits);
  for (unsigned w = 0; w < windows; ++w) {
    const unsigned low = w * window_bits;
    const std::uint64_t bits =
        low < 128 ? static_cast<std::uint64_t>(value >> low) & (full - 1) : 0;
    const std::uint64_t digit = bits + carry;
    carry = digit > full / 2 ? 1 : 0;
    digits[w * stride] = static_cast<std::int16_t>(static_cast<std::int64_t>(digit) -
                                                   static_cast<std::int64_t>(carry * full));
  }
}

bool is_zero_half(const std::uint64_t (&half)[2]) { return (half[0] | half[1]) == 0; }

bool same_value(const Fp& a, const Fp& b) { return equal(a, b) != 0; }

// A finite point with z = 1, held without its z.
struct Affine {
  Fp x, y;
};

G1 projective(const Affine& a) { return G1{a.x, a.y, kOne}; }

// The buckets of one window as affine points, filled by additions that wait in a batch for one
// shared inversion. The affine formulas need the slope (y2 - y1) / (x2 - x1), or 3x^2 / 2y for
// a doubling; P + (-P) empties the bucket. A point whose bucket already waits in the batch is
// put off to the next batch; one that meets a waiting bucket again goes to that bucket's
// projective overflow, so that a run of equal digits (repeated points, small scalars) costs
// projective additions rather than a batch, and an inversion, each.
class AffineBuckets {
 public:
  void reset(std::size_t count) {
    buckets_.resize(count);
    state_.assign(count, kEmpty);
    overflow_.assign(count, kInfinity);
    batch_limit_ = count / 8 < kMaxBatch ? (count / 8 > 1 ? count / 8 : 1) : kMaxBatch;
    batch_.clear();
    deferred_.clear();
  }

  void add(std::size_t index, const Affine& point) {
    if (state_[index] == kWaiting) {
      deferred_.push_back(Deferred{index, point});
      return;
    }
    enqueue(index, point);
    if (batch_.size() >= batch_limit_) flush();
  }

  // The bucket will soon be needed: its digit is known some halves ahead.
  void prefetch(std::size_t index) const {
    __builtin_prefetch(&buckets_[index]);
    __builtin_prefetch(&state_[index]);
  }

  // Applies every waiting addition with one inversion.
  void flush() {
    if (batch_.empty()) return;
    products_.resize(batch_.size());
    Fp product = kOne;
    for (std::size_t i = 0; i < batch_.size(); ++i) {
      product = mul(product, batch_[i].denominator);
      products_[i] = product;
    }
    Fp inverse_of_rest = inverse_var(product);
    for (std::size_t i = batch_.size(); i-- > 0;) {
      const Waiting& entry = batch_[i];
      const Fp inverse = i > 0 ? mul(inverse_of_rest, products_[i - 1]) : inverse_of_rest;
      inverse_of_rest = mul(inverse_of_rest, entry.denominator);
      Affine& bucket = buckets_[entry.index];
      const Fp numerator =
          entry.doubling ? [&] {
            const Fp xx = sqr(bucket.x);
            return field::add(field::add(xx, xx), xx);
          }()
                         : sub(entry.point.y, bucket.y);
      const Fp slope = mul(numerator, inverse);
      const Fp x = sub(sub(sqr(slope), bucket.x), entry.point.x);
      bucket.y = sub(mul(slope, sub(bucket.x, x)), bucket.y);
      bucket.x = x;
      state_[entry.index] = kFilled;
    }
    batch_.clear();
    // The points put off go into the next batch; one whose bucket waits again, behind another
    // of them, takes the projective way.
    for (const Deferred& late : deferred_) {
      if (state_[late.index] == kWaiting) {
        G1& overflow = overflow_[late.index];
        overflow = is_infinity(overflow) ? projective(late.point)
                                         : add_affine(overflow, projective(late.point));
      } else {
        enqueue(late.index, late.point);
      }
    }
    deferred_.clear();
  }

  // sum_j j B_j, as the running sums B_top + ... + B_j added up from the top.
  G1 weighted_sum() {
    while (!batch_.empty() || !deferred_.empty()) flush();
    G1 running = kInfinity;
    G1 total = kInfinity;
    for (std::size_t j = buckets_.size(); j-- > 0;) {
      if (state_[j] != kEmpty)
        running = is_infinity(running) ? projective(buckets_[j])
                                       : add_affine(running, projective(buckets_[j]));
      if (!is_infinity(overflow_[j])) running = field::add(running, overflow_[j]);
      if (!is_infinity(running)) total = field::add(total, running);
    }
    return total;
  }

 private:
  static constexpr std::uint8_t kEmpty = 0;
  static constexpr std::uint8_t kFilled = 1;
  static constexpr std::uint8_t kWaiting = 2;

  struct Waiting {
    std::size_t index;
    Affine point;
    bool doubling;
    Fp denominator;
  };
  struct Deferred {
    std::size_t index;
    Affine point;
  };

  // Into an empty bucket, or into the batch.
  void enqueue(std::size_t index, const Affine& point) {
    if (state_[index] == kEmpty) {
      buckets_[index] = point;
      state_[index] = kFilled;
      return;
    }
    const Affine& bucket = buckets_[index];
    Waiting entry{index, point, false, {}};
    if (same_value(bucket.x, point.x)) {
      if (!same_value(bucket.y, point.y)) {  // P + (-P)
        state_[index] = kEmpty;
        return;
      }
      entry.doubling = true;
      entry.denominator = field::add(point.y, point.y);
    } else {
      entry.denominator = sub(point.x, bucket.x);
    }
    state_[index] = kWaiting;
    batch_.push_back(entry);
  }

  std::vector<Affine> buckets_;
  // Each bucket empty, filled, or filled and waiting in the batch.
  std::vector<std::uint8_t> state_;
  std::vector<G1> overflow_;
  std::vector<Waiting> batch_;
  std::vector<Deferred> deferred_;
  std::vector<Fp> products_;
  std::size_t batch_limit_ = 1;
};

// The same buckets in projective form, for windows with few buckets.
class ProjectiveBuckets {
 public:
  void reset(std::size_t count) { buckets_.assign(count, kInfinity); }

  void prefetch(std::size_t index) const { __builtin_prefetch(&buckets_[index]); }

  void add(std::size_t index, const Affine& point) {
    G1& bucket = buckets_[index];
    bucket = is_infinity(bucket) ? projective(point) : add_affine(bucket, projective(point));
  }

  G1 weighted_sum() {
    G1 running = kInfinity;
    G1 total = kInfinity;
    for (std::size_t j = buckets_.size(); j-- > 0;) {
      if (!is_infinity(buckets_[j])) running = field::add(running, buckets_[j]);
      if (!is_infinity(running)) total = field::add(total, running);
    }
    return total;
  }

 private:
  std::vector<G1> buckets_;
};

// The sum over one slice. Its buffers are kept from slice to slice.
class SliceSum {
 public:
  G1 operator()(const Scalar* scalars, const G1* points, std::size_t count) {
    gather(scalars, points, count);
    if (halves_.empty()) return kInfinity;
    return 2 * count < kBatchedFromHalves ? sum(projective_buckets_) : sum(affine_buckets_);
  }

 private:
  template <typename Buckets>
  G1 sum(Buckets& buckets) {
    G1 total = kInfinity;
    const std::size_t bucket_count = std::size_t{1} << (window_bits_ - 1);
    for (unsigned w = windows_of(window_bits_); w-- > 0;) {
      if (!is_infinity(total))
        for (unsigned d = 0; d < window_bits_; ++d) total = dbl(total);
      buckets.reset(bucket_count);
      const std::int16_t* digits = &digits_[w * stride_];
      const std::size_t halves = halves_.size();
      for (std::size_t h = 0; h < halves; ++h) {
        // The buckets are read at random: asking for one ahead hides the wait for memory.
        if (h + kPrefetchAhead < halves) {
          const int ahead = digits[h + kPrefetchAhead];
          if (ahead != 0)
            buckets.prefetch(static_cast<std::size_t>(ahead > 0 ? ahead : -ahead) - 1);
        }
        const int digit = digits[h];
        if (digit > 0) {
          buckets.add(static_cast<std::size_t>(digit - 1), halves_[h]);
        } else if (digit < 0) {
          const Affine& point = halves_[h];
          buckets.add(static_cast<std::size_t>(-digit - 1), Affine{point.x, neg(point.y)});
        }
      }
      total = field::add(total, buckets.weighted_sum());
    }
    return total;
  }

  // The affine points +-P and +-lambda P for the nonzero halves of each scalar, and their
  // digits, for windows chosen from the number of terms. The points go to affine form a
  // part at a time, each part with one inversion, so that no second copy of the slice is kept.
  void gather(const Scalar* scalars, const G1* points, std::size_t count) {
    window_bits_ = window_bits_for(2 * count);
    stride_ = 2 * count;
    digits_.resize(windows_of(window_bits_) * stride_);
    halves_.clear();
    for (std::size_t begin = 0; begin < count; begin += kAffinePart) {
      const std::size_t end = count - begin < kAffinePart ? count : begin + kAffinePart;
      part_.clear();
      splits_.clear();
      for (std::size_t i = begin; i < end; ++i) {
        if (is_infinity(points[i])) continue;
        const GlvSplit halves = split(scalars[i]);
        if (is_zero_half(halves.k1) && is_zero_half(halves.k2)) continue;
        part_.push_back(points[i]);
        splits_.push_back(halves);
      }
      scratch_.resize(part_.size());
      to_affine_var(part_.data(), scratch_.data(), part_.size());
      for (std::size_t i = 0; i < part_.size(); ++i) {
        const GlvSplit& halves = splits_[i];
        const G1& point = part_[i];
        if (!is_zero_half(halves.k1)) {
          recode(halves.k1, window_bits_, &digits_[halves_.size()], stride_);
          halves_.push_back(Affine{point.x, halves.k1_negative != 0 ? neg(point.y) : point.y});
        }
        if (!is_zero_half(halves.k2)) {
          const G1 image = endomorphism(point);
          recode(halves.k2, window_bits_, &digits_[halves_.size()], stride_);
          halves_.push_back(Affine{image.x, halves.k2_negative != 0 ? neg(image.y) : image.y});
        }
      }
    }
  }

  std::vector<G1> part_;
  std::vector<GlvSplit> splits_;
  std::vector<Fp> scratch_;
  std::vector<Affine> halves_;
  std::vector<std::int16_t> digits_;
  std::size_t stride_ = 0;
  AffineBuckets affine_buckets_;
  ProjectiveBuckets projective_buckets_;
  unsigned window_bits_ = 1;
};

}  // namespace

G1 multi_multiply_var(const Scalar* scalars, const G1* points, std::size_t count) {
  // Slices of equal length: a short last slice would pay for a whole window's buckets.
  const std::size_t slices = (count + kMultiMultiplySlice - 1) / kMultiMultiplySlice;
  const std::size_t length = slices == 0 ? 0 : (count + slices - 1) / slices;
  SliceSum slice_sum;
  G1 sum = kInfinity;
  for (std::size_t begin = 0; begin < count; begin += length) {
    const std::size_t size = count - begin < length ? count - begin : length;
    sum = add(sum, slice_sum(scalars + begin, points + begin, size));
  }
  return sum;
}

}  // namespace ectally::field
