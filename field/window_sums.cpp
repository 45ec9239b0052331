#include "field/window_sums.h"

#include <algorithm>
#include <stdexcept>

#include "field/public_multiply.h"
#include "field/window_digits.h"
#include "field/window_sums_ifma.h"

namespace ectally::field {
namespace lanes {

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
      if (magnitude == 0) {
        out.x[h][window] = out.y[h][window] = nullptr;
        continue;
      }
      const LaneWord* entry = half.table->words.data() + (magnitude - 1) * kWordsPerEntry;
      const bool negative = (digit_negative != 0) != (half.negative != 0);
      out.x[h][window] = entry + half.x_word;
      out.y[h][window] = entry + (negative ? 3 : 2);
    }
  }
}

std::vector<WindowTable> window_tables_with(const WindowKernels& kernels, const G1* points,
                                            std::size_t count) {
  std::vector<WindowTable> tables(count);
  std::vector<G1> multiples;
  multiples.reserve(count * kWindowEntries);
  for (std::size_t t = 0; t < count; ++t) {
    tables[t].point = points[t];
    if (is_infinity(points[t]) != 0) continue;
    // Every multiple below n of a finite point is finite: its order n is prime.
    multiples.push_back(points[t]);
    multiples.push_back(dbl(points[t]));
    for (std::size_t m = 3; m <= kWindowEntries; ++m)
      multiples.push_back(add(multiples.back(), points[t]));
  }
  std::vector<Fp> scratch(multiples.size());
  to_affine_var(multiples.data(), scratch.data(), multiples.size());

  // Every multiple's four values in order, eight at a time into the lanes' form.
  std::vector<Fp> values;
  values.reserve(multiples.size() * kWordsPerEntry + kSumLanes);
  for (const G1& multiple : multiples) {
    values.push_back(multiple.x);
    values.push_back(endomorphism(multiple).x);
    values.push_back(multiple.y);
    values.push_back(neg(multiple.y));
  }
  const std::size_t used = values.size();
  values.resize((used + kSumLanes - 1) / kSumLanes * kSumLanes, kZero);
  std::vector<LaneWord> words(values.size());
  Fp batch[kSumLanes];
  LaneWord converted[kSumLanes];
  for (std::size_t k = 0; k < values.size(); k += kSumLanes) {
    std::copy(values.begin() + static_cast<std::ptrdiff_t>(k),
              values.begin() + static_cast<std::ptrdiff_t>(k + kSumLanes), batch);
    kernels.to_words(batch, converted);
    std::copy(converted, converted + kSumLanes, words.begin() + static_cast<std::ptrdiff_t>(k));
  }

  std::size_t next = 0;
  for (std::size_t t = 0; t < count; ++t) {
    if (is_infinity(points[t]) != 0) continue;
    const auto first = words.begin() + static_cast<std::ptrdiff_t>(next);
    tables[t].words.assign(first, first + kWindowEntries * kWordsPerEntry);
    next += kWindowEntries * kWordsPerEntry;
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
    if (scalar_lane[l] || (lanes.started >> l & 1u) == 0 || is_zero(lanes.z[l]) != 0) {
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
