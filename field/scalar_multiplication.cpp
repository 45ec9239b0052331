#include "field/scalar_multiplication.h"

#include <cstddef>

#include "base/wipe.h"
#include "field/signed_digits.h"

namespace ectally::field {
namespace {

constexpr std::size_t kTableSize = (1u << (kWindowBits - 1)) + 1;  // 0P .. 16P

// table[index], read by scanning every entry under a mask: the index picks no address.
G1 look_up(const G1 (&table)[kTableSize], std::uint64_t index) {
  G1 chosen = table[0];
  for (std::size_t i = 1; i < kTableSize; ++i)
    chosen = select(zero_mask(i ^ index), table[i], chosen);
  return chosen;
}

// The signed table entry d P for the window's digit d.
G1 entry(const G1 (&table)[kTableSize], const std::uint64_t (&half)[2], int window) {
  std::uint64_t negative = 0;
  const std::uint64_t magnitude = digit_at(half, window, negative);
  return negate_if(negative, look_up(table, magnitude));
}

// The tables 0 .. 16 times +-P and +-lambda P for the two halves of k.
void build_tables(const G1& point, const GlvSplit& halves, G1 (&first)[kTableSize],
                  G1 (&second)[kTableSize]) {
  first[0] = kInfinity;
  first[1] = negate_if(halves.k1_negative, point);
  for (std::size_t i = 2; i < kTableSize; ++i)
    first[i] = i % 2 == 0 ? dbl(first[i / 2]) : add(first[i - 1], first[1]);
  // i (+-lambda P) is +-lambda (i P): the endomorphism of the first table, negated when the
  // signs differ.
  const std::uint64_t flip = halves.k1_negative ^ halves.k2_negative;
  for (std::size_t i = 0; i < kTableSize; ++i) second[i] = negate_if(flip, endomorphism(first[i]));
}

}  // namespace

G1 multiply_sum(const G1& p, const Scalar& a, const G1& q, const Scalar& b) {
  // Four 127-bit halves share one run of doublings.
  GlvSplit a_halves = split(a);
  GlvSplit b_halves = split(b);
  G1 tables[4][kTableSize];
  build_tables(p, a_halves, tables[0], tables[1]);
  build_tables(q, b_halves, tables[2], tables[3]);
  G1 result = kInfinity;
  for (int window = kWindows - 1; window >= 0; --window) {
    if (window != kWindows - 1)
      for (unsigned d = 0; d < kWindowBits; ++d) result = dbl(result);
    result = add(result, entry(tables[0], a_halves.k1, window));
    result = add(result, entry(tables[1], a_halves.k2, window));
    result = add(result, entry(tables[2], b_halves.k1, window));
    result = add(result, entry(tables[3], b_halves.k2, window));
  }
  wipe(&a_halves, sizeof a_halves);
  wipe(&b_halves, sizeof b_halves);
  wipe(tables, sizeof tables);
  return result;
}

G1 multiply(const G1& point, const Scalar& k) {
  // k P = |k1| (+-P) + |k2| (+-lambda P): two 127-bit halves share one run of doublings.
  GlvSplit halves = split(k);
  G1 first[kTableSize];
  G1 second[kTableSize];
  build_tables(point, halves, first, second);

  G1 result = kInfinity;
  for (int window = kWindows - 1; window >= 0; --window) {
    if (window != kWindows - 1)
      for (unsigned d = 0; d < kWindowBits; ++d) result = dbl(result);
    result = add(result, entry(first, halves.k1, window));
    result = add(result, entry(second, halves.k2, window));
  }
  wipe(&halves, sizeof halves);
  wipe(first, sizeof first);
  wipe(second, sizeof second);
  return result;
}

}  // namespace ectally::field
