#pragma once
// Eight sums a P + b Q side by side, one to a lane of the lane field, for public points and
// public scalars only: variable time (the names end in _var), and the lanes' results are the
// same points as multiply_sum_var's (field/public_multiply.h).
//
// Each scalar is split by GLV into two halves below 2^127, each half in 26 signed 5-bit windows
// (field/signed_digits.h), so every lane doubles five times and adds four table entries a
// window in lockstep: the lanes never wait on each other's digits, a digit 0 is a lane left
// out of that addition by its mask. The additions are the incomplete mixed Jacobian ones, and a
// lane whose accumulator meets its entry's x (the sum so far is the entry or its negative, the
// point at infinity included) ends with z = 0, which no other lane can: z is then a product of
// the nonzero h's and 2y's of finite points. Such a lane is made again by the scalar code.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

inline constexpr std::size_t kSumLanes = 8;
// A table holds P, 2P, ..., 16P: the magnitudes of signed 5-bit digits.
inline constexpr std::size_t kWindowEntries = 16;

// One value in the lane field's own form (five limbs), as a table stores it for loading into a
// lane.
struct LaneWord {
  std::uint64_t limb[5];
};

// The four values a table keeps of a multiple: x, x under the endomorphism, y and -y.
inline constexpr std::size_t kWordsPerEntry = 4;

// The multiples of one point for the lanes, affine, in the lane field's form. The table of the
// point at infinity has no words. `point` is kept for the scalar code's lanes.
struct WindowTable {
  G1 point;
  std::vector<LaneWord> words;  // entry m - 1 of mP at kWordsPerEntry (m - 1)
};

// One sum of the lanes: a P + b Q.
struct WindowSum {
  const WindowTable* p;
  const Scalar* a;
  const WindowTable* q;
  const Scalar* b;
};

// Whether this build and this processor run the lanes (AVX-512 IFMA and the assembly field);
// elsewhere the callers keep to multiply_sum_var.
bool window_lanes_chosen() noexcept;

// The tables of `count` public points, with one shared inversion. Only where
// window_lanes_chosen().
std::vector<WindowTable> window_tables_var(const G1* points, std::size_t count);

// out[i] = sums[i].a P + sums[i].b Q for every i below count, eight at a time. Only where
// window_lanes_chosen().
void window_sums_var(const WindowSum* sums, std::size_t count, G1* out);

}  // namespace ectally::field
