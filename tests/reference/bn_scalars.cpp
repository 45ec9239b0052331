/*
 * Carries integers between OpenSSL's BIGNUM and the library's own scalars, one way through
 * little-endian bytes into 64-bit limbs, the other through 32 big-endian bytes.
 */
#include "tests/reference/bn_scalars.h"

#include <array>
#include <stdexcept>

#include "base/library_error.h"
#include "base/wipe.h"
#include "field/scalar.h"
#include "group/secret_scalar.h"

namespace ectally::reference {

void multiply(const Curve& curve, Point& product, const Point& point, const BIGNUM* k) {
  std::array<unsigned char, 40> bytes{};
  // BN_bn2lebinpad ignores the sign and returns -1 when k needs more than 40 bytes.
  if (BN_is_negative(k) || BN_bn2lebinpad(k, bytes.data(), static_cast<int>(bytes.size())) < 0)
    throw std::invalid_argument("a scalar below 2^320 and not negative");
  SecretScalar scalar;
  // Byte 9 lands in limb 1, shifted left by 8.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    scalar.value().limb[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
  curve.multiply(product, point, scalar);
}

SecretBnPtr scalar_to_bn(const proof::Scalar& value) {
  unsigned char bytes[32];
  field::scalar_to_bytes(value, bytes);
  SecretBnPtr bn(BN_new());
  const bool ok = bn != nullptr && BN_bin2bn(bytes, static_cast<int>(sizeof bytes), bn.get());
  // Wiped before the check, so a failure leaves no copy.
  field::wipe(bytes, sizeof bytes);
  check_alloc(ok, "scalar");
  BN_set_flags(bn.get(), BN_FLG_CONSTTIME);
  return bn;
}

}  // namespace ectally::reference
