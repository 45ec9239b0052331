#pragma once
// Scalars modulo the group order n for the proofs: nonces, challenges, responses. Four 64-bit
// limbs, no heap, every function constant-time, because the nonces, the encryption randomness
// and the simulated branch's challenge and response pass through here. A scalar wipes itself
// when it goes out of scope. This is the one place that knows how scalars are held, so that it
// can move onto the field arithmetic of field/ without touching the proofs.

#include <openssl/bn.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "group/curve.h"
#include "group/openssl_ptr.h"
#include "group/secret_scalar.h"
#include "group/text.h"

namespace ectally::proof {

class Scalar {
 public:
  Scalar() = default;
  Scalar(const Scalar&) = default;
  Scalar& operator=(const Scalar&) = default;
  ~Scalar();

  // Least significant limb first; the value is always below n.
  std::array<std::uint64_t, 4> limbs{};
};

// The value of big-endian bytes (at most 64 of them) modulo n.
Scalar scalar_from_bytes(const unsigned char* bytes, std::size_t size);
// The value of a BIGNUM below 2^512 modulo n, read without branches on its bits.
Scalar scalar_from_bn(const BIGNUM* value);
// A BIGNUM of the same value, cleared when released: for public values and tests, since a
// BIGNUM's length steers OpenSSL's code.
SecretBnPtr scalar_to_bn(const Scalar& value);
// A secret scalar as drawn or read (below 2^320) modulo n, and back: the form the group's
// constant-time multiplication takes.
Scalar scalar_from_secret(const SecretScalar& value);
SecretScalar scalar_to_secret(const Scalar& value);

Scalar scalar_add(const Scalar& a, const Scalar& b);
Scalar scalar_sub(const Scalar& a, const Scalar& b);
Scalar scalar_mul(const Scalar& a, const Scalar& b);
Scalar scalar_negate(const Scalar& a);
// `when_set` where mask is all ones, `otherwise` where it is 0.
Scalar scalar_select(std::uint32_t mask, const Scalar& when_set, const Scalar& otherwise);

// Uniform modulo n: 510 random bits reduced, so the bias is below 2^-256. Nonces must be
// uniform, not merely random: a small bias in many of them gives the secret away.
Scalar random_scalar_mod_n(Curve& curve);

// Public scalars only: comparison and the radix-64 text, canonical like the secret line.
bool scalar_equal_var(const Scalar& a, const Scalar& b);
void append_scalar(Text& out, const Scalar& value);

// Tells the timing check that a scalar has been published and is no longer secret.
void declassify(const Scalar& value);

}  // namespace ectally::proof
