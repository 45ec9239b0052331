#include "field/fixed_base.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/wipe.h"
#include "field/fixed_base_lanes.h"
#include "field/lanes_target.h"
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

namespace {

enum class LanePath { none, ifma, portable };

LanePath lane_path() {
#ifdef ECTALLY_CTIME_CHECK
  // valgrind runs no AVX-512: the timing check asks by name for the same lane algorithm on
  // plain words, to follow the secrets through it.
  static const bool portable = [] {
    const char* asked = std::getenv("ECTALLY_PORTABLE_LANES");
    return asked != nullptr && std::strcmp(asked, "1") == 0;
  }();
  if (portable) return LanePath::portable;
#endif
  return detail::ifma_chosen() ? LanePath::ifma : LanePath::none;
}

}  // namespace

void FixedBase::multiply_many(const FixedBase* const* bases, const Scalar* const* k, G1* products,
                              std::size_t count) {
  const LanePath path = lane_path();
  if (path == LanePath::none) {
    for (std::size_t i = 0; i < count; ++i) products[i] = bases[i]->multiply(*k[i]);
    return;
  }
  detail::LaneDigits digits;
  for (std::size_t start = 0; start < count; start += 8) {
    const std::size_t used = count - start < 8 ? count - start : 8;
    // Eight lanes take about 1.6 times one scalar product: a product alone runs by itself.
    if (used == 1) {
      products[start] = bases[start]->multiply(*k[start]);
      continue;
    }
    const Table* tables[8];
    for (std::size_t l = 0; l < 8; ++l) {
      // Spare lanes repeat the group's first product.
      const std::size_t job = start + (l < used ? l : 0);
      tables[l] = &bases[job]->table_;
      detail::set_lane_digits(digits, static_cast<int>(l), *k[job]);
    }
    G1 out[8];
    if (path == LanePath::ifma) {
      detail::multiply_eight_ifma(tables, digits, out);
    } else {
      detail::multiply_eight_portable(tables, digits, out);
    }
    // A base at infinity is public, and so is every product by it.
    for (std::size_t l = 0; l < used; ++l)
      products[start + l] = bases[start + l]->infinite_ ? kInfinity : out[l];
  }
  wipe(&digits, sizeof digits);
}

namespace detail {

void set_lane_digits(LaneDigits& digits, int lane, const Scalar& k) {
  GlvSplit halves = split(k);
  const std::uint64_t(*const half_of[2])[2] = {&halves.k1, &halves.k2};
  const std::uint64_t half_negative[2] = {halves.k1_negative, halves.k2_negative};
  const auto l = static_cast<std::size_t>(lane);
  for (int h = 0; h < 2; ++h)
    for (int w = 0; w < kLaneWindows; ++w) {
      std::uint64_t negative = 0;
      digits.magnitude[h][w][l] = digit_at(*half_of[h], w, negative);
      digits.negative[h][w][l] = negative ^ half_negative[h];
    }
  wipe(&halves, sizeof halves);
}

}  // namespace detail

}  // namespace ectally::field
