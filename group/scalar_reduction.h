#pragma once
// Reduction of a secret scalar modulo the group order in constant time. OpenSSL's ladder is
// constant-time only for scalars below the order; a larger one, as every random scalar is,
// would make it reduce with its ordinary division, whose branches follow the scalar's bits.

#include <openssl/bn.h>

namespace ectally {

// Sets `reduced` to k mod order, for any k below 2^320 (scalars read from text are below 2^300,
// random ones below 2^256), without branches or memory indices that depend on k. The order
// must be below 2^254.
void reduce_secret_scalar(BIGNUM* reduced, const BIGNUM* k, const BIGNUM* order);

}  // namespace ectally
