/*
 * Drives the eight-lane kernels from plain scalar code. Points become affine tables of multiples,
 * and each sum's scalars become pointers into those tables, which the kernels load, add and double
 * in lockstep. Results are then taken lane by lane, or computed anew by the scalar routine where a
 * lane cannot give them. The public entry points fetch the kernels on each call and throw if there
 * are none, so window_lanes_chosen() comes first.
 */
#include "field/window_sums.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "field/public_multiply.h"
#include "field/window_digits.h"
#include "field/window_sums_ifma.h"

namespace ectally::field {
namespace lanes {

// Splits both scalars and turns each window's digit into pointers, copying no words: the tables
// must stay alive and unchanged until the kernel has run. It branches on the digits, so the
// scalars must be public.
void lane_digits(const WindowSum& sum, LaneDigits& out) {
  const GlvSplit a = split(*sum.a);
  const GlvSplit b = split(*sum.b);
  struct Half {
    const std::uint64_t (*magnitude)[2];
    std::uint64_t negative;
    const WindowTable* table;
    std::size_t x_word;  // x, or x under the endomorphism for the second half
  };
  const Half halves[4] = {{&a.k1, a.k1_negative, sum.p, 0},
                          {&a.k2, a.k2_negative, sum.p, 1},
                          {&b.k1, b.k1_negative, sum.q, 0},
                          {&b.k2, b.k2_negative, sum.q, 1}};
  for (std::size_t h = 0; h < 4; ++h) {
    const Half& half = halves[h];
    for (int w = 0; w < kWindows; ++w) {
      const auto window = static_cast<std::size_t>(w);
      std::uint64_t digit_negative = 0;
      const std::uint64_t magnitude = digit_at(*half.magnitude, w, digit_negative);
      // A table starts at 1P, so digit 0 has no entry, and null tells the kernel to mask the lane
      // out.
      if (magnitude == 0) {
        out.x[h][window] = out.y[h][window] = nullptr;
        continue;
      }
      // Magnitude 7 starts at word (7 - 1) * 4 = 24: x is word 24, or 25 for a lambda half, and y
      // is word 26, or 27 when negated.
      const LaneWord* entry = half.table->words.data() + (magnitude - 1) * kWordsPerEntry;
      // The signs of the half and of its digit multiply, so two negatives cancel.
      const bool negative = (digit_negative != 0) != (half.negative != 0);
      out.x[h][window] = entry + half.x_word;
      out.y[h][window] = entry + (negative ? 3 : 2);
    }
  }
}

// Montgomery's trick: one inversion of the product of all eight, then products to peel off each
// inverse. A single zero would spoil all eight results.
void invert_eight_var(Fp (&values)[kSumLanes]) {
  Fp prefix[kSumLanes];
  prefix[0] = values[0];
  for (std::size_t l = 1; l < kSumLanes; ++l) prefix[l] = mul(prefix[l - 1], values[l]);
  Fp inverse = inverse_var(prefix[kSumLanes - 1]);
  // On entry to each pass, inverse is that of values[0] ... values[l]. It must be multiplied by
  // the old values[l] before that slot is overwritten.
  for (std::size_t l = kSumLanes; l-- > 1;) {
    const Fp value_inverse = mul(inverse, prefix[l - 1]);
    inverse = mul(inverse, values[l]);
    values[l] = value_inverse;
  }
  values[0] = inverse;
}

std::vector<WindowTable> window_tables_with(const WindowKernels& kernels, const G1* points,
                                            std::size_t count) {
  std::vector<WindowTable> tables(count);
  std::vector<G1> affine(points, points + count);
  std::vector<Fp> scratch(count);
  to_affine_var(affine.data(), scratch.data(), count);
  std::vector<std::size_t> finite;
  for (std::size_t t = 0; t < count; ++t) {
    tables[t].point = points[t];
    // Points at infinity get no lane; their words stay empty, which window_sums_group tests for.
    if (is_infinity(points[t]) == 0) finite.push_back(t);
  }
  // Eight points a group; spare lanes repeat the group's first point.
  Fp x[kSumLanes], y[kSumLanes];
  const auto words = std::make_unique<GroupTables>();
  // With 11 finite points, the second group holds 3 and lanes 3 to 7 repeat the point at index 8.
  for (std::size_t first = 0; first < finite.size(); first += kSumLanes) {
    const std::size_t in_group = std::min(kSumLanes, finite.size() - first);
    for (std::size_t l = 0; l < kSumLanes; ++l) {
      const G1& point = affine[finite[first + (l < in_group ? l : 0)]];
      x[l] = point.x;
      y[l] = point.y;
    }
    kernels.tables(x, y, *words);
    for (std::size_t l = 0; l < in_group; ++l)
      tables[finite[first + l]].words.assign(std::begin(words->lane[l]), std::end(words->lane[l]));
  }
  return tables;
}

namespace {

// Up to eight sums, one a lane; spare lanes repeat the last sum and are dropped.
void window_sums_group(const WindowKernels& kernels, const WindowSum* sums, std::size_t count,
                       G1* out) {
  LaneDigits digits[kSumLanes];
  bool scalar_lane[kSumLanes] = {};
  for (std::size_t l = 0; l < kSumLanes; ++l) {
    // Needs count of at least 1, since count - 1 would wrap at 0; the caller's loop ensures it.
    const WindowSum& sum = sums[std::min(l, count - 1)];
    // A point at infinity leaves the sum to the scalar code: its lane never adds.
    scalar_lane[l] = sum.p->words.empty() || sum.q->words.empty();
    if (scalar_lane[l]) {
      std::fill(&digits[l].x[0][0], &digits[l].x[0][0] + 4 * kWindows, nullptr);
      std::fill(&digits[l].y[0][0], &digits[l].y[0][0] + 4 * kWindows, nullptr);
    } else {
      lane_digits(sum, digits[l]);
    }
  }
  LaneSums lanes;
  kernels.sums(digits, lanes);
  for (std::size_t l = 0; l < count; ++l) {
    // A lane that never added (every digit 0) or met an equal x takes the scalar code, which
    // handles the point at infinity, doublings and opposite points.
    if (scalar_lane[l] || (static_cast<unsigned>(lanes.started) >> l & 1u) == 0 ||
        is_zero(lanes.z[l]) != 0) {
      out[l] = multiply_sum_var(sums[l].p->point, *sums[l].a, sums[l].q->point, *sums[l].b);
    } else {
      out[l] = G1{lanes.x[l], lanes.y[l], lanes.z[l]};
    }
  }
}

}  // namespace

void window_sums_with(const WindowKernels& kernels, const WindowSum* sums, std::size_t count,
                      G1* out) {
  for (std::size_t first = 0; first < count; first += kSumLanes)
    window_sums_group(kernels, sums + first, std::min(kSumLanes, count - first), out + first);
}

}  // namespace lanes

namespace {

const lanes::WindowKernels& chosen_kernels() {
  const lanes::WindowKernels* kernels = lanes::ifma_window_kernels();
  if (kernels == nullptr) throw std::logic_error("window sums: this build runs no lanes");
  return *kernels;
}

}  // namespace

bool window_lanes_chosen() noexcept { return lanes::ifma_window_kernels() != nullptr; }

std::vector<WindowTable> window_tables_var(const G1* points, std::size_t count) {
  return lanes::window_tables_with(chosen_kernels(), points, count);
}

void window_sums_var(const WindowSum* sums, std::size_t count, G1* out) {
  lanes::window_sums_with(chosen_kernels(), sums, count, out);
}

}  // namespace ectally::field
