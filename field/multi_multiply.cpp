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
// Affine additions waiting for one shared inversion, at most; fewer when the buckets are few,
// since a point whose bucket already waits in the batch has to be put off.
constexpr std::size_t kMaxBatch = 512;
constexpr std::size_t kPrefetchAhead = 8;
// The buckets filled in one pass over the halves, at most: 4096 affine points are 256 KiB.
constexpr std::size_t kPassBuckets = 4096;
// Up to this many halves, buckets cost more than they save: every half gets a table of its
// multiples 1..8 instead, and all share one run of doublings.
constexpr std::size_t kInterleavedUpTo = 16;
constexpr unsigned kInterleavedWindowBits = 4;
constexpr std::size_t kTableSize = std::size_t{1} << (kInterleavedWindowBits - 1);

unsigned windows_of(unsigned window_bits) { return (kHalfBits + window_bits - 1) / window_bits; }

// The window that minimises the work: each window costs one addition per half, and two per
// bucket for the running sums. Those are projective additions, dearer than the batched affine
// ones, but the running sums skip the empty buckets; measured on 16 to 65536 terms, counting
// both kinds alike picks the fastest window.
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

// A scalar below 2^127, as the verifier's random weights are, is already one short half: the
// split would turn it into two (the second near 2^64), and so cost additions for nothing.
bool is_short(const Scalar& k) { return (k.limb[2] | k.limb[3]) == 0 && k.limb[1] >> 63 == 0; }

std::size_t halves_promised(const Scalar& k) { return is_short(k) ? 1 : 2; }

GlvSplit halves_of(const Scalar& k) {
  if (is_short(k)) return GlvSplit{{k.limb[0], k.limb[1]}, {0, 0}, 0, 0};
  return split(k);
}

bool same_value(const Fp& a, const Fp& b) { return equal(a, b) != 0; }

// A finite point with z = 1, held without its z.
struct Affine {
  Fp x, y;
};

G1 projective(const Affine& a) { return G1{a.x, a.y, kOne}; }

// An affine addition acc + addend that waits for the inversion its batch shares: the slope
// (y2 - y1) / (x2 - x1), or 3x^2 / 2y for a doubling.
struct PendingSum {
  Affine* acc;
  Affine addend;
  bool doubling;
  Fp denominator;
};

// The addition of two finite affine points; false when they are P and -P, whose sum is the
// point at infinity and needs no slope.
bool pending_sum(Affine& acc, const Affine& addend, PendingSum& out) {
  out = PendingSum{&acc, addend, false, {}};
  if (same_value(acc.x, addend.x)) {
    if (!same_value(acc.y, addend.y)) return false;
    out.doubling = true;
    out.denominator = field::add(addend.y, addend.y);
  } else {
    out.denominator = sub(addend.x, acc.x);
  }
  return true;
}

// Applies every pending addition with one inversion; each acc at most once.
void apply_sums(std::vector<PendingSum>& sums, std::vector<Fp>& products) {
  if (sums.empty()) return;
  products.resize(sums.size());
  Fp product = kOne;
  for (std::size_t i = 0; i < sums.size(); ++i) {
    product = mul(product, sums[i].denominator);
    products[i] = product;
  }
  Fp inverse_of_rest = inverse_var(product);
  for (std::size_t i = sums.size(); i-- > 0;) {
    const PendingSum& sum = sums[i];
    const Fp inverse = i > 0 ? mul(inverse_of_rest, products[i - 1]) : inverse_of_rest;
    inverse_of_rest = mul(inverse_of_rest, sum.denominator);
    Affine& acc = *sum.acc;
    Fp numerator;
    if (sum.doubling) {
      const Fp xx = sqr(acc.x);
      numerator = field::add(field::add(xx, xx), xx);
    } else {
      numerator = sub(sum.addend.y, acc.y);
    }
    const Fp slope = mul(numerator, inverse);
    const Fp x = sub(sub(sqr(slope), acc.x), sum.addend.x);
    acc.y = sub(mul(slope, sub(acc.x, x)), acc.y);
    acc.x = x;
  }
  sums.clear();
}

// An affine point or the point at infinity.
struct AffineSum {
  Affine point;
  bool finite = false;
};

// Sums acc += addend of affine points or the point at infinity, each acc at most once a
// round, that share one inversion a round.
class BatchedSums {
 public:
  void add(AffineSum& acc, const Affine& addend) {
    if (!acc.finite) {
      acc.point = addend;
      acc.finite = true;
      return;
    }
    PendingSum sum;
    if (pending_sum(acc.point, addend, sum)) {
      sums_.push_back(sum);
    } else {
      acc.finite = false;
    }
  }

  void apply() { apply_sums(sums_, products_); }

 private:
  std::vector<PendingSum> sums_;
  std::vector<Fp> products_;
};

// The buckets of a few windows as affine points, filled by additions that wait in a batch for
// one shared inversion. The affine formulas need the slope (y2 - y1) / (x2 - x1), or 3x^2 / 2y for
// a doubling; P + (-P) empties the bucket. A point whose bucket already waits in the batch is
// put off to the next batch; one that meets a waiting bucket again goes to that bucket's
// projective overflow, so that a run of equal digits (repeated points, small scalars) costs
// projective additions rather than a batch, and an inversion, each.
class Buckets {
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
      deferred_.push_back(Deferred{index, point, 0});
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
    for (const PendingSum& sum : batch_)
      state_[static_cast<std::size_t>(sum.acc - buckets_.data())] = kFilled;
    apply_sums(batch_, products_);
    // The points put off go into the next batch; one whose bucket waits again, behind another
    // of them, is put off once more, and only one that meets a waiting bucket a third time
    // (a run of equal digits) takes the projective way.
    retried_.clear();
    for (const Deferred& late : deferred_) {
      if (state_[late.index] != kWaiting) {
        enqueue(late.index, late.point);
      } else if (late.tries == 0) {
        retried_.push_back(Deferred{late.index, late.point, 1});
      } else {
        G1& overflow = overflow_[late.index];
        overflow = is_infinity(overflow) ? projective(late.point)
                                         : add_affine(overflow, projective(late.point));
      }
    }
    deferred_.swap(retried_);
  }

  // For each of `windows` windows of `per_window` buckets, sum_j j B_j (j from 1), as running
  // sums. Each window's buckets are cut into segments of at most kSegment, whose running sums
  // go down all segments of all windows in step, as affine additions that share one inversion
  // a step: a segment s of length L, with R its running sum and T the sum of R over its steps,
  // adds T + s L R to its window's sum, which a few projective additions make at the end.
  const std::vector<G1>& weighted_sums(std::size_t windows, std::size_t per_window) {
    while (!batch_.empty() || !deferred_.empty()) flush();
    fold_overflow();
    const std::size_t length = per_window < kSegment ? per_window : kSegment;
    const std::size_t segments = per_window / length;
    chains_.assign(windows * segments, Chain{});
    for (std::size_t t = length; t-- > 0;) {
      for (std::size_t c = 0; c < chains_.size(); ++c) {
        const std::size_t j = c * length + t;
        if (state_[j] != kEmpty) sums_.add(chains_[c].running, buckets_[j]);
      }
      sums_.apply();
      for (Chain& chain : chains_)
        if (chain.running.finite) sums_.add(chain.weighted, chain.running.point);
      sums_.apply();
    }
    sums_out_.assign(windows, kInfinity);
    for (std::size_t w = 0; w < windows; ++w) {
      const Chain* chain = &chains_[w * segments];
      G1 running = kInfinity;  // S_top + ... + S_s
      G1 steps = kInfinity;    // sum over s of s S_s
      G1 weighted = kInfinity;
      for (std::size_t s = segments; s-- > 0;) {
        if (chain[s].weighted.finite) weighted = add_point(weighted, chain[s].weighted.point);
        if (s == 0) break;
        if (chain[s].running.finite) running = add_point(running, chain[s].running.point);
        if (!is_infinity(running)) steps = field::add(steps, running);
      }
      for (std::size_t l = length; l > 1 && !is_infinity(steps); l /= 2) steps = dbl(steps);
      sums_out_[w] = field::add(weighted, steps);
    }
    return sums_out_;
  }

 private:
  static constexpr std::uint8_t kEmpty = 0;
  static constexpr std::uint8_t kFilled = 1;
  static constexpr std::uint8_t kWaiting = 2;

  struct Deferred {
    std::size_t index;
    Affine point;
    unsigned tries;
  };

  // Into an empty bucket, or into the batch.
  void enqueue(std::size_t index, const Affine& point) {
    if (state_[index] == kEmpty) {
      buckets_[index] = point;
      state_[index] = kFilled;
      return;
    }
    PendingSum sum;
    if (!pending_sum(buckets_[index], point, sum)) {  // P + (-P)
      state_[index] = kEmpty;
      return;
    }
    state_[index] = kWaiting;
    batch_.push_back(sum);
  }

  std::vector<Affine> buckets_;
  // Each bucket empty, filled, or filled and waiting in the batch.
  std::vector<std::uint8_t> state_;
  std::vector<G1> overflow_;
  std::vector<PendingSum> batch_;
  std::vector<Deferred> deferred_;
  std::vector<Deferred> retried_;
  std::vector<Fp> products_;
  std::size_t batch_limit_ = 1;

  // The running sums' segments, at most this long: a pass's windows then give some hundreds of
  // additions to share each inversion.
  static constexpr std::size_t kSegment = 32;
  struct Chain {
    AffineSum running, weighted;
  };
  std::vector<Chain> chains_;
  BatchedSums sums_;
  std::vector<G1> sums_out_;
  std::vector<std::size_t> folded_;
  std::vector<G1> folded_points_;
  std::vector<Fp> folded_scratch_;

  static G1 add_point(const G1& sum, const Affine& point) {
    return is_infinity(sum) ? projective(point) : add_affine(sum, projective(point));
  }

  // Each bucket's projective overflow into the bucket, affine again with one inversion.
  void fold_overflow() {
    folded_.clear();
    folded_points_.clear();
    for (std::size_t j = 0; j < overflow_.size(); ++j) {
      if (is_infinity(overflow_[j])) continue;
      folded_.push_back(j);
      folded_points_.push_back(
          state_[j] == kEmpty ? overflow_[j] : add_affine(overflow_[j], projective(buckets_[j])));
      overflow_[j] = kInfinity;
    }
    if (folded_.empty()) return;
    folded_scratch_.resize(folded_points_.size());
    to_affine_var(folded_points_.data(), folded_scratch_.data(), folded_points_.size());
    for (std::size_t i = 0; i < folded_.size(); ++i) {
      const G1& point = folded_points_[i];
      if (is_infinity(point)) {
        state_[folded_[i]] = kEmpty;
      } else {
        buckets_[folded_[i]] = Affine{point.x, point.y};
        state_[folded_[i]] = kFilled;
      }
    }
  }
};

// The sum over one slice. Its buffers are kept from slice to slice.
class SliceSum {
 public:
  G1 operator()(const Scalar* scalars, const G1* points, std::size_t count) {
    gather(scalars, points, count);
    if (halves_.empty()) return kInfinity;
    return window_bits_ == kInterleavedWindowBits && halves_.size() <= kInterleavedUpTo
               ? interleaved_sum()
               : sum();
  }

 private:
  // The windows are taken a few at a time, as many as keep their buckets together within one
  // core's cache: one pass over the halves fills the buckets of all of them, so that a batch
  // draws on more buckets, meets fewer that already wait, and shares its inversion more widely.
  G1 sum() {
    const unsigned windows = windows_of(window_bits_);
    const std::size_t per_window = std::size_t{1} << (window_bits_ - 1);
    const std::size_t most = kPassBuckets / per_window > 1 ? kPassBuckets / per_window : 1;
    const std::size_t passes = (windows + most - 1) / most;
    const auto per_pass = static_cast<unsigned>((windows + passes - 1) / passes);
    G1 total = kInfinity;
    for (unsigned top = windows; top > 0;) {
      const unsigned low = top > per_pass ? top - per_pass : 0;
      fill(low, top, per_window);
      const std::vector<G1>& window_sums = buckets_.weighted_sums(top - low, per_window);
      for (unsigned w = top; w-- > low;) {
        if (!is_infinity(total))
          for (unsigned d = 0; d < window_bits_; ++d) total = dbl(total);
        total = field::add(total, window_sums[w - low]);
      }
      top = low;
    }
    return total;
  }

  // Straus's method: the digits of every half, window by window from the top, added from the
  // half's table of multiples, with one run of doublings for all.
  G1 interleaved_sum() {
    const std::size_t halves = halves_.size();
    tables_.resize(halves * kTableSize);
    for (std::size_t h = 0; h < halves; ++h) {
      G1* table = &tables_[h * kTableSize];
      const G1 point = projective(halves_[h]);
      table[0] = point;
      table[1] = dbl(point);
      for (std::size_t j = 2; j < kTableSize; ++j) table[j] = add_affine(table[j - 1], point);
    }
    G1 total = kInfinity;
    for (unsigned w = windows_of(kInterleavedWindowBits); w-- > 0;) {
      if (!is_infinity(total))
        for (unsigned d = 0; d < kInterleavedWindowBits; ++d) total = dbl(total);
      for (std::size_t h = 0; h < halves; ++h) {
        const int digit = digits_[w * stride_ + h];
        if (digit == 0) continue;
        const G1& multiple =
            tables_[h * kTableSize + static_cast<std::size_t>(digit > 0 ? digit : -digit) - 1];
        total = field::add(total, digit > 0 ? multiple : neg(multiple));
      }
    }
    return total;
  }

  // Every half into its bucket of each window from `low` up to `top`.
  void fill(unsigned low, unsigned top, std::size_t per_window) {
    buckets_.reset((top - low) * per_window);
    const std::size_t halves = halves_.size();
    for (std::size_t h = 0; h < halves; ++h) {
      for (unsigned w = low; w < top; ++w) {
        const std::int16_t* digits = &digits_[w * stride_];
        const std::size_t first = (w - low) * per_window;
        // The buckets are read at random: asking for one ahead hides the wait for memory.
        if (h + kPrefetchAhead < halves) {
          const int ahead = digits[h + kPrefetchAhead];
          if (ahead != 0)
            buckets_.prefetch(first + static_cast<std::size_t>(ahead > 0 ? ahead : -ahead) - 1);
        }
        const int digit = digits[h];
        if (digit > 0) {
          buckets_.add(first + static_cast<std::size_t>(digit - 1), halves_[h]);
        } else if (digit < 0) {
          const Affine& point = halves_[h];
          buckets_.add(first + static_cast<std::size_t>(-digit - 1), Affine{point.x, neg(point.y)});
        }
      }
    }
  }

  // The affine points +-P and +-lambda P for the nonzero halves of each scalar, and their
  // digits, for windows chosen from the number of halves that the scalars' lengths promise. The
  // points go to affine form a part at a time, each part with one inversion, so that no second copy
  // of the slice is kept.
  void gather(const Scalar* scalars, const G1* points, std::size_t count) {
    std::size_t most_halves = 0;
    for (std::size_t i = 0; i < count; ++i) most_halves += halves_promised(scalars[i]);
    window_bits_ =
        most_halves <= kInterleavedUpTo ? kInterleavedWindowBits : window_bits_for(most_halves);
    stride_ = most_halves;
    digits_.resize(windows_of(window_bits_) * stride_);
    halves_.clear();
    for (std::size_t begin = 0; begin < count; begin += kAffinePart) {
      const std::size_t end = count - begin < kAffinePart ? count : begin + kAffinePart;
      part_.clear();
      splits_.clear();
      for (std::size_t i = begin; i < end; ++i) {
        if (is_infinity(points[i])) continue;
        const GlvSplit halves = halves_of(scalars[i]);
        if (is_zero_half(halves.k1) && is_zero_half(halves.k2)) continue;
        part_.push_back(points[i]);
        splits_.push_back(halves);
      }
      // Points read from text are affine already (z = 1): only the others are converted.
      projective_.clear();
      for (std::size_t i = 0; i < part_.size(); ++i)
        if (!same_value(part_[i].z, kOne)) projective_.push_back(i);
      if (!projective_.empty()) {
        converted_.resize(projective_.size());
        for (std::size_t i = 0; i < projective_.size(); ++i) converted_[i] = part_[projective_[i]];
        scratch_.resize(converted_.size());
        to_affine_var(converted_.data(), scratch_.data(), converted_.size());
        for (std::size_t i = 0; i < projective_.size(); ++i) part_[projective_[i]] = converted_[i];
      }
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
  std::vector<std::size_t> projective_;  // the places in part_ of the points with z != 1
  std::vector<G1> converted_;
  std::vector<GlvSplit> splits_;
  std::vector<Fp> scratch_;
  std::vector<Affine> halves_;
  std::vector<std::int16_t> digits_;
  std::size_t stride_ = 0;
  std::vector<G1> tables_;
  Buckets buckets_;
  unsigned window_bits_ = 1;
};

}  // namespace

G1 multi_multiply_var(const Scalar* scalars, const G1* points, std::size_t count) {
  // Slices of about equal numbers of halves: a short last slice would pay for a whole window's
  // buckets.
  std::size_t halves = 0;
  for (std::size_t i = 0; i < count; ++i) halves += halves_promised(scalars[i]);
  const std::size_t slices = (halves + kMultiMultiplySliceHalves - 1) / kMultiMultiplySliceHalves;
  const std::size_t per_slice = slices == 0 ? 0 : (halves + slices - 1) / slices;
  SliceSum slice_sum;
  G1 sum = kInfinity;
  for (std::size_t begin = 0; begin < count;) {
    std::size_t end = begin;
    for (std::size_t taken = 0; end < count && taken < per_slice; ++end)
      taken += halves_promised(scalars[end]);
    sum = add(sum, slice_sum(scalars + begin, points + begin, end - begin));
    begin = end;
  }
  return sum;
}

}  // namespace ectally::field
