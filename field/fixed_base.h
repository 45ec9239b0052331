#pragma once
// k B for secret scalars k and a base B that many products share: g for a call on one set of
// parameters, Y for a call on one joint key. The table holds 1 .. 16 times B, 2^45 B and
// 2^90 B, so the two GLV halves' signed windows fall into three blocks of 9 that share 40
// doublings instead of 125. Each lookup scans every entry under a mask and every window adds
// under a mask, so the sequence of operations and memory accesses is the same for every scalar.
// The table holds multiples of the public base alone: nothing secret is written into it.

#include <cstddef>

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

class FixedBase {
 public:
  static constexpr int kBlocks = 3;
  static constexpr int kWindowsPerBlock = 9;
  static constexpr int kEntries = 16;  // 1 .. 16 times a block's base, affine

  struct Entry {
    Fp x, y;
  };
  using Table = Entry[kBlocks][kEntries];

  explicit FixedBase(const G1& base);

  G1 multiply(const Scalar& k) const;

  // products[i] = k[i] bases[i] for i below count, the points multiply gives (the same
  // coordinates mod p). Where the processor has AVX-512 IFMA (detail::ifma_chosen()), eight
  // products at a time run side by side in the lanes of its vectors, the same windows, scans
  // and formulas in each lane (field/fixed_base_lanes.h); a last group of fewer than eight
  // fills its spare lanes with copies, and a product left alone runs by itself. Elsewhere they
  // run one after another.
  static void multiply_many(const FixedBase* const* bases, const Scalar* const* k, G1* products,
                            std::size_t count);

  const Table& table() const { return table_; }

 private:
  // The base is public: at infinity every product is, and no table is made.
  bool infinite_;
  Table table_;
};

}  // namespace ectally::field
