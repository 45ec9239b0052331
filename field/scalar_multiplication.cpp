#include "field/scalar_multiplication.h"

#include <cstddef>

#include "field/wipe.h"

namespace ectally::field {
namespace {

constexpr unsigned kWindowBits = 4;
constexpr std::size_t kTableSize = 1u << kWindowBits;
constexpr int kWindows = 128 / kWindowBits;  // the halves of the split are below 2^127

// table[digit], read by scanning every entry under a mask: the digit picks no address.
G1 look_up(const G1 (&table)[kTableSize], std::uint64_t digit) {
  G1 chosen = table[0];
  for (std::size_t i = 1; i < kTableSize; ++i)
    chosen = select(zero_mask(i ^ digit), table[i], chosen);
  return chosen;
}

std::uint64_t digit_at(const std::uint64_t (&half)[2], int window) {
  const auto bit = static_cast<unsigned>(window) * kWindowBits;
  return (half[bit / 64] >> (bit % 64)) & (kTableSize - 1);
}

}  // namespace

G1 multiply(const G1& point, const Scalar& k) {
  // k P = |k1| (+-P) + |k2| (+-lambda P): two 127-bit halves share one run of doublings.
  GlvSplit halves = split(k);
  G1 first[kTableSize];
  G1 second[kTableSize];
  first[0] = kInfinity;
  first[1] = negate_if(halves.k1_negative, point);
  first[2] = dbl(first[1]);
  for (std::size_t i = 3; i < kTableSize; ++i) first[i] = add(first[i - 1], first[1]);
  // i (+-lambda P) is +-lambda (i P): the endomorphism of the first table, negated when the
  // signs differ.
  const std::uint64_t flip = halves.k1_negative ^ halves.k2_negative;
  for (std::size_t i = 0; i < kTableSize; ++i) second[i] = negate_if(flip, endomorphism(first[i]));

  G1 result = kInfinity;
  for (int window = kWindows - 1; window >= 0; --window) {
    if (window != kWindows - 1)
      for (unsigned d = 0; d < kWindowBits; ++d) result = dbl(result);
    result = add(result, look_up(first, digit_at(halves.k1, window)));
    result = add(result, look_up(second, digit_at(halves.k2, window)));
  }
  wipe(&halves, sizeof halves);
  wipe(first, sizeof first);
  wipe(second, sizeof second);
  return result;
}

}  // namespace ectally::field
