#pragma once
// k B for secret scalars k and a base B that many products share: g for a call on one set of
// parameters, Y for a call on one joint key. The table holds 1 .. 16 times B, 2^45 B and
// 2^90 B, so the two GLV halves' signed windows fall into three blocks of 9 that share 40
// doublings instead of 125. Each lookup scans every entry under a mask and every window adds
// under a mask, so the sequence of operations and memory accesses is the same for every scalar.
// The table holds multiples of the public base alone: nothing secret is written into it.

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

class FixedBase {
 public:
  explicit FixedBase(const G1& base);

  G1 multiply(const Scalar& k) const;

 private:
  static constexpr int kBlocks = 3;
  static constexpr int kWindowsPerBlock = 9;
  static constexpr int kEntries = 16;  // 1 .. 16 times a block's base, affine

  struct Entry {
    Fp x, y;
  };

  // The base is public: at infinity every product is, and no table is made.
  bool infinite_;
  Entry table_[kBlocks][kEntries];
};

}  // namespace ectally::field
