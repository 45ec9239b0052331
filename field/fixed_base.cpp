#include "field/fixed_base.h"

#include <cstddef>

#include "base/wipe.h"
#include "field/signed_digits.h"

namespace ectally::field {

// The blocks cover every window; the 27th is 0, past the halves' 127 bits.
static_assert(3 * 9 >= kWindows);

FixedBase::FixedBase(const G1& base) : infinite_(is_infinity(base) != 0), table_{} {
  if (infinite_) return;
  G1 multiples[kBlocks][kEntries];
  G1 block_base = base;
  for (int block = 0; block < kBlocks; ++block) {
    if (block > 0)
      for (int d = 0; d < kWindowsPerBlock * static_cast<int>(kWindowBits); ++d)
        block_base = dbl(block_base);
    G1* row = multiples[block];
    row[0] = block_base;
    for (int i = 1; i < kEntries; ++i)
      row[i] = (i + 1) % 2 == 0 ? dbl(row[(i + 1) / 2 - 1]) : add(row[i - 1], row[0]);
  }
  // Each entry i * 2^(45 block) B with 1 <= i <= 16 is finite, since i is below the prime n.
  Fp scratch[kBlocks * kEntries];
  to_affine(&multiples[0][0], scratch, kBlocks * kEntries);
  for (int block = 0; block < kBlocks; ++block)
    for (int i = 0; i < kEntries; ++i)
      table_[block][i] = Entry{multiples[block][i].x, multiples[block][i].y};
}

G1 FixedBase::multiply(const Scalar& k) const {
  if (infinite_) return kInfinity;
  GlvSplit halves = split(k);
  const std::uint64_t(*const half_of[2])[2] = {&halves.k1, &halves.k2};
  const std::uint64_t half_negative[2] = {halves.k1_negative, halves.k2_negative};

  Entry chosen{};
  G1 term{};
  G1 result = kInfinity;
  for (int position = kWindowsPerBlock - 1; position >= 0; --position) {
    if (position != kWindowsPerBlock - 1)
      for (unsigned d = 0; d < kWindowBits; ++d) result = dbl(result);
    for (int block = 0; block < kBlocks; ++block) {
      for (int h = 0; h < 2; ++h) {
        std::uint64_t negative = 0;
        const std::uint64_t magnitude =
            digit_at(*half_of[h], block * kWindowsPerBlock + position, negative);
        // Entry `magnitude` by a scan of the whole row; a digit 0 adds entry 1 and drops the sum.
        chosen = table_[block][0];
        for (int i = 1; i < kEntries; ++i) {
          const std::uint64_t here = zero_mask(static_cast<std::uint64_t>(i + 1) ^ magnitude);
          chosen.x = select(here, table_[block][i].x, chosen.x);
          chosen.y = select(here, table_[block][i].y, chosen.y);
        }
        term = G1{chosen.x, chosen.y, kOne};
        // The second half multiplies lambda B: the endomorphism of the entry.
        if (h == 1) term = endomorphism(term);
        term = negate_if(negative ^ half_negative[h], term);
        result = select(zero_mask(magnitude), result, add_affine(result, term));
      }
    }
  }
  // The entries chosen tell the digits.
  wipe(&chosen, sizeof chosen);
  wipe(&term, sizeof term);
  wipe(&halves, sizeof halves);
  return result;
}

}  // namespace ectally::field
