#pragma once
// Scalars worked out with OpenSSL's integers, given to ectally's own multiplication: the way
// the tests and benchmarks pass a BIGNUM, which the library itself never takes.

#include <openssl/bn.h>

#include "group/curve.h"

namespace ectally::reference {

// k*P by the library's constant-time multiplication, for a nonnegative k below 2^320.
void multiply(const Curve& curve, Point& product, const Point& point, const BIGNUM* k);

}  // namespace ectally::reference
