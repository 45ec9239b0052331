#pragma once
// Scalars of G1: integers mod the group order n. Every function is constant-time in the
// scalar's value.

#include <cstdint>

namespace ectally::field {

// An integer below 2^320, least significant limb first: a scalar as drawn or read from text,
// before any reduction. Random scalars lie in [2^255, 2^256), secret lines below 2^300.
struct WideScalar {
  std::uint64_t limb[5];
};

// An integer below n.
struct Scalar {
  std::uint64_t limb[4];
};

// k mod n.
Scalar reduce(const WideScalar& k);

// k = k1 + k2 lambda mod n, with |k1| and |k2| below 2^127: the magnitudes, and masks that are
// all ones where the sign is negative.
struct GlvSplit {
  std::uint64_t k1[2];
  std::uint64_t k2[2];
  std::uint64_t k1_negative;
  std::uint64_t k2_negative;
};
GlvSplit split(const Scalar& k);

}  // namespace ectally::field
