/*
 * Moves scalars between the forms the proofs need: the group's five-limb secret form, the
 * four-limb residues mod n that the arithmetic uses, and radix-64 text. Random draws pass through
 * a byte string, because two of them are reduced together as one number. Text is read straight
 * into limbs and compared with n, not reduced.
 */
#include "proof/scalar.h"

#include <array>

#include "base/constant_time.h"
#include "base/library_error.h"
#include "base/wipe.h"
#include "field/constants.h"
#include "field/fp.h"
#include "group/radix64.h"

namespace ectally::proof {

Scalar random_scalar_mod_n(Curve& curve) {
  // Each draw is uniform in [2^255, 2^256): 255 random bits below a fixed top bit. Two of them
  // side by side hold 510 random bits.
  const SecretScalar high = curve.random_scalar();
  const SecretScalar low = curve.random_scalar();
  std::array<unsigned char, 64> bytes{};
  field::WipedOnExit<decltype(bytes)> wipe_bytes(bytes);
  // Writes both draws big-endian, high first: byte 7 of limb 3 lands at 31 - 24 - 7 = 0 and byte 0
  // of limb 0 at 31. Limb 4 is left out, as a draw is below 2^256.
  for (std::size_t limb = 0; limb < 4; ++limb) {
    for (std::size_t byte = 0; byte < 8; ++byte) {
      bytes[31 - 8 * limb - byte] =
          static_cast<unsigned char>(high.value().limb[limb] >> (8 * byte));
      bytes[63 - 8 * limb - byte] =
          static_cast<unsigned char>(low.value().limb[limb] >> (8 * byte));
    }
  }
  return scalar_from_bytes(bytes.data(), bytes.size());
}

Scalar small_scalar(std::uint64_t value) {
  Scalar s;
  s.limb[0] = value;
  return s;
}

Scalar scalar_from_secret(const SecretScalar& value) { return field::reduce(value.value()); }

SecretScalar scalar_to_secret(const Scalar& value) {
  SecretScalar secret;
  for (std::size_t i = 0; i < 4; ++i) secret.value().limb[i] = value.limb[i];
  secret.value().limb[4] = 0;
  return secret;
}

void append_scalar(Text& out, const Scalar& value) {
  unsigned char bytes[32];
  field::scalar_to_bytes(value, bytes);
  append_radix64(out, bytes, sizeof bytes);
  field::wipe(bytes, sizeof bytes);
}

bool read_canonical_scalar(std::string_view token, Scalar& into) {
  std::uint64_t value[5];
  read_radix64(token, value);
  const bool zero = (value[0] | value[1] | value[2] | value[3] | value[4]) == 0;
  if (zero || !field::below_var(value, field::kN)) return false;
  // Being below n leaves value[4] zero, so four limbs carry the whole scalar.
  for (std::size_t i = 0; i < 4; ++i) into.limb[i] = value[i];
  return true;
}

void declassify(const Scalar& value) { ct::declassify(value.limb, sizeof value.limb); }

}  // namespace ectally::proof
