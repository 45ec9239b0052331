#pragma once
// Scalars of G1: integers mod the group order n, the one scalar arithmetic of the library.
// Every function is constant-time in the scalars' values unless its name ends in _var.

#include <cstddef>
#include <cstdint>

namespace ectally::field {

// An integer below 2^320, least significant limb first: a scalar as drawn or read from text,
// before any reduction. Random scalars lie in [2^255, 2^256), secret lines below 2^300.
struct WideScalar {
  std::uint64_t limb[5];
};

// An integer below n, least significant limb first, 0 unless given. It wipes itself when it
// goes: secret keys, nonces and randomness are scalars.
struct Scalar {
  std::uint64_t limb[4] = {};
  ~Scalar();
};

// k mod n.
Scalar reduce(const WideScalar& k);
// The value of big-endian bytes (at most 64 of them) mod n.
Scalar scalar_from_bytes(const unsigned char* bytes, std::size_t size);
// The 32 big-endian bytes of a scalar.
void scalar_to_bytes(const Scalar& value, unsigned char (&bytes)[32]);

Scalar scalar_add(const Scalar& a, const Scalar& b);
Scalar scalar_sub(const Scalar& a, const Scalar& b);
Scalar scalar_mul(const Scalar& a, const Scalar& b);
Scalar scalar_negate(const Scalar& a);
// `when_set` where the low bit of mask is 1, `otherwise` where it is 0.
Scalar scalar_select(std::uint32_t mask, const Scalar& when_set, const Scalar& otherwise);
// For public scalars only: it stops at the first limb that differs.
bool scalar_equal_var(const Scalar& a, const Scalar& b);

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
