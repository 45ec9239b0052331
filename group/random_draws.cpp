// The curve context's two random draws: scalars and points.

#include <array>

#include "base/constant_time.h"
#include "base/library_error.h"
#include "base/wipe.h"
#include "group/curve.h"
#include "group/point_codec.h"

namespace ectally {

SecretScalar Curve::random_scalar() {
  std::array<unsigned char, 32> bytes;
  // Uniform in [0, 2^256), drawn again while the top bit is clear.
  do {
    drbg().generate(bytes.data(), bytes.size());
  } while ((bytes[0] & 0x80) == 0);
  ct::classify(bytes.data(), bytes.size());  // from here on the drawn bytes are the secret
  SecretScalar scalar;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    scalar.value().limb[i / 8] |= std::uint64_t{bytes[31 - i]} << (8 * (i % 8));
  field::wipe(bytes.data(), bytes.size());
  return scalar;
}

Point Curve::random_point() {
  // p has 254 bits: draw 254 random bits and draw again while they are p or more.
  std::array<unsigned char, 32> bytes;
  std::uint64_t limbs[4];
  auto below_p = [&limbs] {
    for (std::size_t i = 4; i-- > 0;)
      if (limbs[i] != field::kP[i]) return limbs[i] < field::kP[i];
    return false;
  };
  do {
    drbg().generate(bytes.data(), bytes.size());
    bytes[0] &= 0x3f;
    for (std::size_t i = 0; i < 4; ++i) {
      limbs[i] = 0;
      for (std::size_t b = 0; b < 8; ++b)
        limbs[i] |= std::uint64_t{bytes[31 - 8 * i - b]} << (8 * b);
    }
  } while (!below_p());

  field::Fp x = field::from_integer(limbs);
  Point point;
  while (!decompress(*this, x, 0, point)) x = field::add(x, field::kOne);
  return point;
}

}  // namespace ectally
