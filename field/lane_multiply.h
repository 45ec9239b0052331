#pragma once
// The body of multiply_eight_ifma and multiply_eight_portable (field/fixed_base_lanes.h): a
// template over the lane field's backend alone, included inside the AVX-512 region of its IFMA
// unit.

#include "base/wipe.h"
#include "field/fixed_base_lanes.h"
#include "field/lane_g1.h"
#include "field/signed_digits.h"

namespace ectally::field::lanes {

template <class B>
void multiply_eight(const FixedBase::Table* const (&tables)[8], const detail::LaneDigits& digits,
                    G1 (&out)[8]) {
  using V = typename B::V;
  constexpr int kBlocks = FixedBase::kBlocks;
  constexpr int kEntries = FixedBase::kEntries;
  constexpr int kPositions = FixedBase::kWindowsPerBlock;
  // The eight tables interleaved: entry i of a block holds each lane's own entry i in its lane,
  // so that one load of a limb serves all eight lanes' scans. Public, below p.
  struct Row {
    Lanes<B> x[kEntries], y[kEntries];
  };
  Row rows[kBlocks];
  for (int block = 0; block < kBlocks; ++block)
    for (int i = 0; i < kEntries; ++i) {
      Fp xs[8], ys[8];
      for (int l = 0; l < 8; ++l) {
        xs[l] = (*tables[l])[block][i].x;
        ys[l] = (*tables[l])[block][i].y;
      }
      rows[block].x[i] = canonical<B>(from_fp<B>(xs));
      rows[block].y[i] = canonical<B>(from_fp<B>(ys));
    }

  const Lanes<B> beta = broadcast<B>(kBeta52);
  Lanes<B> x{}, y{};
  LanePoint<B> result = lane_infinity<B>();
  for (int position = kPositions - 1; position >= 0; --position) {
    if (position != kPositions - 1)
      for (unsigned d = 0; d < kWindowBits; ++d) result = dbl<B>(result);
    for (int block = 0; block < kBlocks; ++block) {
      for (int h = 0; h < 2; ++h) {
        const int window = block * kPositions + position;
        const V magnitude = B::load(digits.magnitude[h][window]);
        // Entry `magnitude` of each lane's row by a scan of the whole row; a digit 0 adds entry
        // 1 and drops the sum.
        x = rows[block].x[0];
        y = rows[block].y[0];
        for (int i = 1; i < kEntries; ++i) {
          const V here = equal_mask<B>(magnitude, static_cast<std::uint64_t>(i + 1));
          x = select<B>(here, rows[block].x[i], x);
          y = select<B>(here, rows[block].y[i], y);
        }
        // The second half multiplies lambda B: the endomorphism of the entry.
        if (h == 1) x = mul<B>(x, beta);
        y = select<B>(B::load(digits.negative[h][window]), neg<2, B>(y), y);
        result = select<B>(zero_mask<B>(magnitude), result, add_affine<B>(result, x, y));
      }
    }
  }
  // The entries chosen tell the digits.
  wipe(&x, sizeof x);
  wipe(&y, sizeof y);

  Fp xs[8], ys[8], zs[8];
  to_fp<B>(result.x, xs);
  to_fp<B>(result.y, ys);
  to_fp<B>(result.z, zs);
  for (int l = 0; l < 8; ++l) out[l] = G1{xs[l], ys[l], zs[l]};
}

}  // namespace ectally::field::lanes
