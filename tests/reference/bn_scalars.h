#pragma once
// Scalars worked out with OpenSSL's integers, given to ectally's own multiplication: the way
// the tests and benchmarks pass a BIGNUM, which the library itself never takes.

#include <openssl/bn.h>

#include "base/openssl_ptr.h"
#include "group/curve.h"
#include "proof/scalar.h"

namespace ectally::reference {

// k*P by the library's constant-time multiplication, for a nonnegative k below 2^320.
void multiply(const Curve& curve, Point& product, const Point& point, const BIGNUM* k);

// A BIGNUM of a proof scalar's value, cleared when released, to check the proofs' arithmetic
// against OpenSSL's integers.
SecretBnPtr scalar_to_bn(const proof::Scalar& value);

}  // namespace ectally::reference
