/*
 * Turns a nonnegative BIGNUM into the little-endian 64-bit limbs of a SecretScalar and hands it to
 * the curve's own multiplication.
 */
#include "tests/reference/bn_scalars.h"

#include <array>
#include <stdexcept>

#include "group/secret_scalar.h"

namespace ectally::reference {

void multiply(const Curve& curve, Point& product, const Point& point, const BIGNUM* k) {
  std::array<unsigned char, 40> bytes{};
  // The export writes the magnitude alone, so the sign is tested first; a value that needs more
  // than 40 bytes gives -1.
  if (BN_is_negative(k) || BN_bn2lebinpad(k, bytes.data(), static_cast<int>(bytes.size())) < 0)
    throw std::invalid_argument("a scalar below 2^320 and not negative");
  SecretScalar scalar;
  // Byte 9, for example, lands in limb 1, shifted left by 8 bits.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    scalar.value().limb[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
  curve.multiply(product, point, scalar);
}

}  // namespace ectally::reference
