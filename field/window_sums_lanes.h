#pragma once
// The kernels of the eight-lane sums (field/window_digits.h) over a lane backend B of
// field/lanes.h. Templates over B alone, with plain loops and no other template, so that the
// unit that compiles them for AVX-512 shares no function with the others (field/lanes_target.h).
// Include field/window_digits.h before this, with every other header.
//
// The lane field keeps no value below 2p by itself: each step below states the bound it gives
// as a multiple of p, and the point between steps keeps x < 6p, y < 7p and z < 4p. A product
// needs its factors' product below 2^260 p, about 110 p^2, and gives below 2p; sub<K>(a, b)
// needs b below (K - 1) p and gives below a + K p; reduce gives below 1.001 p.

#include "field/lanes.h"

namespace ectally::field::lanes {

// Eight points (x / z^2, y / z^3).
template <class B>
struct JacobianLanes {
  Lanes<B> x, y, z;
};

// 2a in Jacobian coordinates for a = 0: 2 products and 5 squarings, as the scalar dbl_var.
template <class B>
void double_in_lanes(JacobianLanes<B>& a) {
  const Lanes<B> xx = sqr<B>(a.x);             // < 2p
  const Lanes<B> yy = sqr<B>(a.y);             // < 2p
  const Lanes<B> yyyy = sqr<B>(yy);            // < 2p
  const Lanes<B> u = sqr<B>(add<B>(a.x, yy));  // of x + yy < 8p
  // d = 4 x y^2 = 2 ((x + yy)^2 - xx - yyyy): below 16p, then 1.001p.
  const Lanes<B> d = reduce<B>(times<2, B>(sub<3, B>(sub<3, B>(u, xx), yyyy)));
  const Lanes<B> e = times<3, B>(xx);                        // < 6p
  const Lanes<B> x3 = sub<4, B>(sqr<B>(e), times<2, B>(d));  // < 2p + 4p
  const Lanes<B> y8 = reduce<B>(times<8, B>(yyyy));          // 8 y^4, < 1.001p
  const Lanes<B> yz = mul<B>(a.y, a.z);                      // of 7p by 4p
  // e (d - x3), of 6p by d - x3 + 8p < 9.001p, less 8 y^4: below 2p + 3p.
  a.y = sub<3, B>(mul<B>(e, sub<8, B>(d, x3)), y8);
  a.x = x3;
  a.z = times<2, B>(yz);  // < 4p
}

// a + (bx, by) for an affine (bx, by) below 2p: 8 products and 3 squarings. Equal x's make h
// and so z = 2 z h zero.
template <class B>
JacobianLanes<B> add_in_lanes(const JacobianLanes<B>& a, const Lanes<B>& bx, const Lanes<B>& by) {
  const Lanes<B> zz = sqr<B>(a.z);                                     // < 2p
  const Lanes<B> h = sub<7, B>(mul<B>(bx, zz), a.x);                   // < 2p + 7p
  const Lanes<B> zzz = mul<B>(a.z, zz);                                // < 2p
  const Lanes<B> half_r = reduce<B>(sub<8, B>(mul<B>(by, zzz), a.y));  // < 1.001p
  const Lanes<B> hh = sqr<B>(h);                                       // of 9p: < 2p
  const Lanes<B> i = times<4, B>(hh);                                  // < 8p
  const Lanes<B> j = mul<B>(h, i);                                     // of 9p by 8p
  const Lanes<B> r = times<2, B>(half_r);                              // < 2.002p
  const Lanes<B> v = mul<B>(a.x, i);                                   // of 6p by 8p
  // r^2 - j - 2v: below 2p + 3p + 5p, then 1.001p.
  const Lanes<B> x3 = reduce<B>(sub<5, B>(sub<3, B>(sqr<B>(r), j), times<2, B>(v)));
  // r (v - x3) of 2.002p by 5p, less 2 y j (of 7p by 2p, doubled: < 4p): below 2p + 5p.
  const Lanes<B> yj = mul<B>(a.y, j);
  const Lanes<B> y3 = sub<5, B>(mul<B>(r, sub<3, B>(v, x3)), times<2, B>(yj));
  const Lanes<B> z3 = times<2, B>(mul<B>(a.z, h));  // of 4p by 9p, doubled: < 4p
  return {x3, y3, z3};
}

template <class B>
typename B::V lane_mask(LaneMask lanes) {
  alignas(64) std::uint64_t words[kSumLanes];
  for (std::size_t l = 0; l < kSumLanes; ++l)
    words[l] = (static_cast<unsigned>(lanes) >> l & 1u) != 0 ? ~0ull : 0;
  return B::load(words);
}

// Each lane's word into lane l.
template <class B>
Lanes<B> load_words(const LaneWord* const (&words)[kSumLanes]) {
  alignas(64) std::uint64_t limbs[5][8];
  for (std::size_t l = 0; l < kSumLanes; ++l)
    for (std::size_t j = 0; j < 5; ++j) limbs[j][l] = words[l]->limb[j];
  return load<B>(limbs);
}

template <class B>
void store_words(const Lanes<B>& a, GroupTables& words, std::size_t word) {
  alignas(64) std::uint64_t limbs[5][8];
  store<B>(a, limbs);
  for (std::size_t l = 0; l < kSumLanes; ++l)
    for (std::size_t j = 0; j < 5; ++j) words.lane[l][word].limb[j] = limbs[j][l];
}

// P, 2P, ..., 16P for eight finite points P, by one doubling and fourteen additions of P, which
// meet no equal x (kP = +-P only for k = +-1 mod n); then affine with one inversion a lane
// (Montgomery's trick down the sixteen z's), and each multiple's x, beta x, y and -y, below 2p.
template <class B>
void tables_in_lanes(const Fp (&x)[kSumLanes], const Fp (&y)[kSumLanes], GroupTables& words) {
  const Lanes<B> px = from_fp<B>(x);  // < 2p
  const Lanes<B> py = from_fp<B>(y);
  const Lanes<B> one = broadcast<B>(kOne52);
  JacobianLanes<B> multiple[kWindowEntries];
  multiple[0] = {px, py, one};
  multiple[1] = multiple[0];
  double_in_lanes<B>(multiple[1]);
  for (std::size_t m = 2; m < kWindowEntries; ++m)
    multiple[m] = add_in_lanes<B>(multiple[m - 1], px, py);

  Lanes<B> prefix[kWindowEntries];  // z_0 ... z_m, below 2p
  prefix[0] = multiple[0].z;
  for (std::size_t m = 1; m < kWindowEntries; ++m) prefix[m] = mul<B>(prefix[m - 1], multiple[m].z);
  Fp totals[kSumLanes];
  to_fp<B>(prefix[kWindowEntries - 1], totals);
  invert_eight_var(totals);
  Lanes<B> inverse = from_fp<B>(totals);  // of z_0 ... z_m, below 2p
  const Lanes<B> beta = broadcast<B>(kBeta52);
  for (std::size_t m = kWindowEntries; m-- > 0;) {
    const Lanes<B> z_inverse = m > 0 ? mul<B>(inverse, prefix[m - 1]) : inverse;
    inverse = mul<B>(inverse, multiple[m].z);  // of 2p by 4p
    const Lanes<B> zz_inverse = sqr<B>(z_inverse);
    const Lanes<B> ax = mul<B>(multiple[m].x, zz_inverse);                     // of 6p by 2p
    const Lanes<B> ay = mul<B>(multiple[m].y, mul<B>(zz_inverse, z_inverse));  // of 7p by 2p
    const std::size_t word = m * kWordsPerEntry;
    store_words<B>(ax, words, word);
    store_words<B>(mul<B>(ax, beta), words, word + 1);
    store_words<B>(ay, words, word + 2);
    store_words<B>(reduce<B>(neg<3, B>(ay)), words, word + 3);  // 3p - y, then below 1.001p
  }
}

// Every window from the top: five doublings, then the four halves' entries, each lane's
// addition under its mask. A lane's first entry replaces its accumulator instead.
template <class B>
void sums_in_lanes(const LaneDigits (&digits)[kSumLanes], LaneSums& out) {
  static constexpr LaneWord kUnused{};  // loaded into the lanes that a digit 0 leaves out
  const Lanes<B> one = broadcast<B>(kOne52);
  JacobianLanes<B> acc{one, one, one};
  LaneMask started = 0;
  for (int w = kWindows - 1; w >= 0; --w) {
    const auto window = static_cast<std::size_t>(w);
    if (started != 0)
      for (unsigned i = 0; i < kWindowBits; ++i) double_in_lanes<B>(acc);
    for (std::size_t h = 0; h < 4; ++h) {
      const LaneWord* x_words[kSumLanes];
      const LaneWord* y_words[kSumLanes];
      LaneMask active = 0;
      for (std::size_t l = 0; l < kSumLanes; ++l) {
        const LaneWord* x_word = digits[l].x[h][window];
        const bool adds = x_word != nullptr;
        active = static_cast<LaneMask>(active | (adds ? 1u << l : 0u));
        x_words[l] = adds ? x_word : &kUnused;
        y_words[l] = adds ? digits[l].y[h][window] : &kUnused;
      }
      if (active == 0) continue;
      const Lanes<B> bx = load_words<B>(x_words);
      const Lanes<B> by = load_words<B>(y_words);
      const auto adding = static_cast<LaneMask>(active & started);
      const auto first = static_cast<LaneMask>(active & ~started);
      if (adding != 0) {
        const JacobianLanes<B> sum = add_in_lanes<B>(acc, bx, by);
        const typename B::V mask = lane_mask<B>(adding);
        acc.x = select<B>(mask, sum.x, acc.x);
        acc.y = select<B>(mask, sum.y, acc.y);
        acc.z = select<B>(mask, sum.z, acc.z);
      }
      if (first != 0) {
        const typename B::V mask = lane_mask<B>(first);
        acc.x = select<B>(mask, bx, acc.x);
        acc.y = select<B>(mask, by, acc.y);
        acc.z = select<B>(mask, one, acc.z);
      }
      started = static_cast<LaneMask>(started | active);
    }
  }
  // (x / z^2, y / z^3) is (x z / z^3, y / z^3).
  to_fp<B>(mul<B>(acc.x, acc.z), out.x);
  to_fp<B>(acc.y, out.y);
  to_fp<B>(mul<B>(sqr<B>(acc.z), acc.z), out.z);
  out.started = started;
}

}  // namespace ectally::field::lanes
