#pragma once
// The algorithm of field/window_sums.h over a lane backend `Ops`, written once for every
// backend:
//   Ops::Value                          eight field values, one a lane
//   Ops::from_fp(const Fp (&)[8]), Ops::to_fp(const Value&, Fp (&)[8])
//   Ops::to_words(const Value&, LaneWord (&)[8]), Ops::load(const LaneWord* const (&)[8])
//   Ops::one(), mul, sqr, add, sub, and select(mask, a, b): the lanes whose bit of the 8-bit
//   mask is set take a.
// Everything here is templated on Ops, so that a translation unit that compiles one backend for
// a vector extension shares no function with the others.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "field/g1.h"
#include "field/public_multiply.h"
#include "field/scalar.h"
#include "field/signed_digits.h"
#include "field/window_sums.h"

namespace ectally::field::lanes {

using LaneMask = std::uint8_t;

template <class Ops>
struct LanePoint {
  typename Ops::Value x, y, z;
};

// 2a in Jacobian coordinates for a = 0: 2 products and 5 squarings, as dbl_var.
template <class Ops>
void double_lanes(LanePoint<Ops>& a) {
  using V = typename Ops::Value;
  const V xx = Ops::sqr(a.x);
  const V yy = Ops::sqr(a.y);
  const V yyyy = Ops::sqr(yy);
  const V s = Ops::sub(Ops::sub(Ops::sqr(Ops::add(a.x, yy)), xx), yyyy);
  const V d = Ops::add(s, s);  // 4 x y^2
  const V e = Ops::add(Ops::add(xx, xx), xx);
  const V x3 = Ops::sub(Ops::sqr(e), Ops::add(d, d));
  const V y4 = Ops::add(yyyy, yyyy);
  const V y8 = Ops::add(y4, y4);
  const V yz = Ops::mul(a.y, a.z);
  a.y = Ops::sub(Ops::mul(e, Ops::sub(d, x3)), Ops::add(y8, y8));
  a.x = x3;
  a.z = Ops::add(yz, yz);
}

// a + (bx, by) for an affine b in 7 products and 4 squarings, as add_affine_var without its
// branches: equal x's give z = 0.
template <class Ops>
LanePoint<Ops> add_affine_lanes(const LanePoint<Ops>& a, const typename Ops::Value& bx,
                                const typename Ops::Value& by) {
  using V = typename Ops::Value;
  const V zz = Ops::sqr(a.z);
  const V h = Ops::sub(Ops::mul(bx, zz), a.x);
  const V half_r = Ops::sub(Ops::mul(by, Ops::mul(a.z, zz)), a.y);
  const V hh = Ops::sqr(h);
  const V hh2 = Ops::add(hh, hh);
  const V i = Ops::add(hh2, hh2);
  const V j = Ops::mul(h, i);
  const V r = Ops::add(half_r, half_r);
  const V v = Ops::mul(a.x, i);
  const V x3 = Ops::sub(Ops::sub(Ops::sqr(r), j), Ops::add(v, v));
  const V yj = Ops::mul(a.y, j);
  const V y3 = Ops::sub(Ops::mul(r, Ops::sub(v, x3)), Ops::add(yj, yj));
  const V z3 = Ops::sub(Ops::sub(Ops::sqr(Ops::add(a.z, h)), zz), hh);
  return {x3, y3, z3};
}

// The tables of `count` points: the multiples by complete projective additions, one shared
// inversion, then eight values at a time into the lanes' form.
template <class Ops>
std::vector<WindowTable> window_tables(const G1* points, std::size_t count) {
  std::vector<WindowTable> tables(count);
  std::vector<G1> multiples;
  multiples.reserve(count * kWindowEntries);
  for (std::size_t t = 0; t < count; ++t) {
    tables[t].point = points[t];
    if (is_infinity(points[t]) != 0) continue;
    const G1 twice = dbl(points[t]);
    multiples.push_back(points[t]);
    multiples.push_back(twice);
    for (std::size_t m = 2; m < kWindowEntries; ++m)
      multiples.push_back(add(multiples.back(), points[t]));
  }
  std::vector<Fp> scratch(multiples.size());
  to_affine_var(multiples.data(), scratch.data(), multiples.size());

  // Every finite multiple's four values in order, converted eight at a time.
  std::vector<LaneWord> words(multiples.size() * kWordsPerEntry + kSumLanes);
  Fp batch[kSumLanes];
  LaneWord converted[kSumLanes];
  std::size_t filled = 0, written = 0;
  const auto flush = [&] {
    for (std::size_t l = filled; l < kSumLanes; ++l) batch[l] = kZero;
    Ops::to_words(Ops::from_fp(batch), converted);
    std::copy(converted, converted + filled, words.begin() + static_cast<std::ptrdiff_t>(written));
    written += filled;
    filled = 0;
  };
  for (const G1& multiple : multiples) {
    const G1 lambda = endomorphism(multiple);
    for (const Fp& value : {multiple.x, lambda.x, multiple.y, neg(multiple.y)}) {
      batch[filled++] = value;
      if (filled == kSumLanes) flush();
    }
  }
  if (filled != 0) flush();

  std::size_t next = 0;
  for (std::size_t t = 0; t < count; ++t) {
    if (is_infinity(points[t]) != 0) continue;
    const auto first = words.begin() + static_cast<std::ptrdiff_t>(next);
    tables[t].words.assign(first, first + kWindowEntries * kWordsPerEntry);
    next += kWindowEntries * kWordsPerEntry;
  }
  return tables;
}

// The digits of one lane: for each of the four halves and each window, the entry's word to load
// for x and for y, or none for a digit 0.
struct LaneDigits {
  const LaneWord* x[4][kWindows];
  const LaneWord* y[4][kWindows];
};

// The halves a1, a2 (of P, lambda P) and b1, b2 (of Q, lambda Q) of one sum.
inline void lane_digits(const WindowSum& sum, LaneDigits& out) {
  const GlvSplit a = split(*sum.a);
  const GlvSplit b = split(*sum.b);
  struct Half {
    const std::uint64_t (*magnitude)[2];
    std::uint64_t negative;
    const WindowTable* table;
    std::size_t x_word;
  };
  const Half halves[4] = {{&a.k1, a.k1_negative, sum.p, 0},
                          {&a.k2, a.k2_negative, sum.p, 1},
                          {&b.k1, b.k1_negative, sum.q, 0},
                          {&b.k2, b.k2_negative, sum.q, 1}};
  for (std::size_t h = 0; h < 4; ++h) {
    const Half& half = halves[h];
    for (int w = 0; w < kWindows; ++w) {
      std::uint64_t digit_negative = 0;
      const std::uint64_t magnitude = digit_at(*half.magnitude, w, digit_negative);
      const auto window = static_cast<std::size_t>(w);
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

// Up to eight sums, one a lane; spare lanes repeat the last sum and are dropped.
template <class Ops>
void window_sums_group(const WindowSum* sums, std::size_t count, G1* out) {
  using V = typename Ops::Value;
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

  // Any word stands in for the lanes a window leaves out: their results are not taken.
  static const LaneWord kUnused{};
  LanePoint<Ops> acc{Ops::one(), Ops::one(), Ops::one()};
  LaneMask started = 0;
  for (int w = kWindows - 1; w >= 0; --w) {
    const auto window = static_cast<std::size_t>(w);
    if (started != 0)
      for (unsigned i = 0; i < kWindowBits; ++i) double_lanes<Ops>(acc);
    for (std::size_t h = 0; h < 4; ++h) {
      const LaneWord* x_words[kSumLanes];
      const LaneWord* y_words[kSumLanes];
      LaneMask active = 0;
      for (std::size_t l = 0; l < kSumLanes; ++l) {
        const LaneWord* x_word = digits[l].x[h][window];
        active = static_cast<LaneMask>(active | (x_word != nullptr ? 1u << l : 0u));
        x_words[l] = x_word != nullptr ? x_word : &kUnused;
        y_words[l] = x_word != nullptr ? digits[l].y[h][window] : &kUnused;
      }
      if (active == 0) continue;
      const V bx = Ops::load(x_words);
      const V by = Ops::load(y_words);
      const auto first = static_cast<LaneMask>(active & ~started);
      const auto adding = static_cast<LaneMask>(active & started);
      if (adding != 0) {
        const LanePoint<Ops> sum = add_affine_lanes<Ops>(acc, bx, by);
        acc.x = Ops::select(adding, sum.x, acc.x);
        acc.y = Ops::select(adding, sum.y, acc.y);
        acc.z = Ops::select(adding, sum.z, acc.z);
      }
      if (first != 0) {
        acc.x = Ops::select(first, bx, acc.x);
        acc.y = Ops::select(first, by, acc.y);
        acc.z = Ops::select(first, Ops::one(), acc.z);
      }
      started = static_cast<LaneMask>(started | active);
    }
  }

  // (x / z^2, y / z^3) is (x z / z^3, y / z^3).
  Fp x[kSumLanes], y[kSumLanes], z[kSumLanes];
  const V zz = Ops::sqr(acc.z);
  Ops::to_fp(Ops::mul(acc.x, acc.z), x);
  Ops::to_fp(acc.y, y);
  Ops::to_fp(Ops::mul(zz, acc.z), z);
  for (std::size_t l = 0; l < count; ++l) {
    // A lane that never added (every digit 0) or met an equal x takes the scalar code, which
    // handles the point at infinity, doublings and opposite points.
    if (scalar_lane[l] || (started >> l & 1u) == 0 || is_zero(z[l]) != 0) {
      out[l] = multiply_sum_var(sums[l].p->point, *sums[l].a, sums[l].q->point, *sums[l].b);
    } else {
      out[l] = G1{x[l], y[l], z[l]};
    }
  }
}

template <class Ops>
void window_sums(const WindowSum* sums, std::size_t count, G1* out) {
  for (std::size_t first = 0; first < count; first += kSumLanes)
    window_sums_group<Ops>(sums + first, std::min(kSumLanes, count - first), out + first);
}

}  // namespace ectally::field::lanes
