// The curve context's two random draws: scalars and points.
#include <openssl/crypto.h>

#include <array>

#include "group/constant_time.h"
#include "group/curve.h"
#include "group/library_error.h"
#include "group/point_codec.h"

namespace ectally {

SecretBnPtr Curve::random_scalar() {
  std::array<unsigned char, 32> bytes;
  SecretBnPtr scalar(BN_new());
  check_alloc(scalar != nullptr, "strong_rand");
  BN_set_flags(scalar.get(), BN_FLG_CONSTTIME);
  // Uniform in [0, 2^256), drawn again while the top bit is clear.
  do {
    drbg_.generate(bytes.data(), bytes.size());
  } while ((bytes[0] & 0x80) == 0);
  ct::classify(bytes.data(), bytes.size());  // from here on the drawn bytes are the secret
  const bool ok = BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), scalar.get()) != nullptr;
  OPENSSL_cleanse(bytes.data(), bytes.size());
  check_alloc(ok, "strong_rand");
  return scalar;
}

Point Curve::random_point() {
  // p has 254 bits: draw 254 random bits and draw again while they are p or more.
  std::array<unsigned char, 32> bytes;
  BnPtr x(BN_new());
  check_alloc(x != nullptr, "strong_rand");
  do {
    drbg_.generate(bytes.data(), bytes.size());
    bytes[0] &= 0x3f;
    check_alloc(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), x.get()) != nullptr,
                "strong_rand");
  } while (BN_cmp(x.get(), p()) >= 0);

  Point point(*this);
  while (!decompress(*this, x.get(), 0, point)) {
    check_alloc(BN_add_word(x.get(), 1) == 1, "strong_rand");
  }
  return point;
}

}  // namespace ectally
