#pragma once
// The proofs' nonces, challenges and responses are the field's scalars mod n (field/scalar.h,
// constant-time, wiped when they go); these names bring that arithmetic in, and add what only
// the proofs need: uniform draws and the radix-64 text read and written without a BIGNUM.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "field/scalar.h"
#include "group/curve.h"
#include "group/secret_scalar.h"

namespace ectally::proof {

using field::Scalar;
using field::scalar_add;
using field::scalar_equal_var;
using field::scalar_from_bytes;
using field::scalar_mul;
using field::scalar_negate;
using field::scalar_select;
using field::scalar_sub;

// A secret scalar as drawn or read (below 2^320) modulo n, and back: the form the group's
// constant-time multiplication takes.
Scalar scalar_from_secret(const SecretScalar& value);
SecretScalar scalar_to_secret(const Scalar& value);

// A small public number as a scalar: a trustee's index, a power's base.
Scalar small_scalar(std::uint64_t value);

// Uniform modulo n: 510 random bits reduced, so the bias is below 2^-256. Nonces must be
// uniform, not merely random: a small bias in many of them gives the secret away.
Scalar random_scalar_mod_n(Curve& curve);

// A public scalar's radix-64 text, canonical like the secret line.
void append_scalar(Text& out, const Scalar& value);

// The scalar that the radix-64 `token` writes, read straight into limbs; false, with `into`
// untouched, unless the value lies in 1 to n - 1: a writer never writes 0 as a token, and n or
// more would reduce to another scalar's text. A token of more than 100 digit positions, or with
// a value of 2^300 or more, throws as the radix-64 reader does. The comparison branches: the
// scalars of a proof are public.
bool read_canonical_scalar(std::string_view token, Scalar& into);

// Tells the timing check that a scalar has been published and is no longer secret.
void declassify(const Scalar& value);

}  // namespace ectally::proof
