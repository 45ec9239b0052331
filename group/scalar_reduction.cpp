/*
 * Reduces a secret scalar by shift and subtract on five 64-bit limbs, with fixed loop counts and
 * masks in place of branches. Both inputs pass through 40 big-endian bytes into limbs; the order
 * is shifted up, then walked back down one bit per trial subtraction, and the remainder returns to
 * a BIGNUM.
 */
#include "group/scalar_reduction.h"

#include <openssl/crypto.h>

#include <array>
#include <cstdint>

#include "group/library_error.h"

namespace ectally {
namespace {

constexpr std::size_t kLimbs = 5;  // 320 bits: every scalar that can be read from text
constexpr int kOrderBits = 254;
using Limbs = std::array<std::uint64_t, kLimbs>;  // least significant first

Limbs from_big_endian(const unsigned char* bytes) {
  Limbs limbs{};
  for (std::size_t i = 0; i < kLimbs; ++i) {
    std::uint64_t limb = 0;
    // Limb 0 comes from bytes 32 to 39, limb 4 from bytes 0 to 7.
    for (std::size_t b = 0; b < 8; ++b) limb = (limb << 8) | bytes[(kLimbs - 1 - i) * 8 + b];
    limbs[i] = limb;
  }
  return limbs;
}

void to_big_endian(const Limbs& limbs, unsigned char* bytes) {
  for (std::size_t i = 0; i < kLimbs; ++i)
    for (std::size_t b = 0; b < 8; ++b)
      bytes[(kLimbs - 1 - i) * 8 + b] = static_cast<unsigned char>(limbs[i] >> (56 - 8 * b));
}

// value = value - m when value >= m, else unchanged; the choice is made with masks.
void subtract_if_not_below(Limbs& value, const Limbs& m) {
  Limbs difference{};
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < kLimbs; ++i) {
    const std::uint64_t d = value[i] - m[i];
    const std::uint64_t b1 = static_cast<std::uint64_t>(value[i] < m[i]);
    difference[i] = d - borrow;
    // A borrow arises in either subtraction, never both. With limbs 5 and 5 and a borrow coming
    // in, d is 0, the difference wraps to all ones and the borrow goes on.
    borrow = b1 | static_cast<std::uint64_t>(d < borrow);
  }
  const std::uint64_t keep_difference = borrow - 1;  // all ones when there was no borrow
  for (std::size_t i = 0; i < kLimbs; ++i)
    value[i] = (difference[i] & keep_difference) | (value[i] & ~keep_difference);
}

void shift_right_one(Limbs& value) {
  for (std::size_t i = 0; i + 1 < kLimbs; ++i) value[i] = (value[i] >> 1) | (value[i + 1] << 63);
  value[kLimbs - 1] >>= 1;
}

}  // namespace

void reduce_secret_scalar(BIGNUM* reduced, const BIGNUM* k, const BIGNUM* order) {
  std::array<unsigned char, kLimbs * 8> bytes{};
  check_alloc(BN_bn2binpad(k, bytes.data(), static_cast<int>(bytes.size())) >= 0, "ecurve_mult");
  Limbs value = from_big_endian(bytes.data());

  std::array<unsigned char, kLimbs * 8> order_bytes{};
  BN_bn2binpad(order, order_bytes.data(), static_cast<int>(order_bytes.size()));
  Limbs multiple = from_big_endian(order_bytes.data());
  // Long division by shifts: subtract order * 2^i where it fits, from the largest i down.
  constexpr int kTopShift = static_cast<int>(kLimbs) * 64 - kOrderBits;
  // An order below 2^254 shifted by 66 stays below 2^320, so no set bit is lost.
  for (int i = 0; i < kTopShift; ++i) {
    for (std::size_t j = kLimbs - 1; j > 0; --j)
      multiple[j] = (multiple[j] << 1) | (multiple[j - 1] >> 63);
    multiple[0] <<= 1;
  }
  // Before round i the value is below order * 2^(i+1), so one subtraction per round is enough and
  // round 0 leaves it below the order. For the first round this needs bit 253 of the order set.
  for (int i = kTopShift; i >= 0; --i) {
    subtract_if_not_below(value, multiple);
    shift_right_one(multiple);
  }

  to_big_endian(value, bytes.data());
  const bool ok = BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), reduced) != nullptr;
  // Both buffers are wiped before check_alloc can throw, so a failed conversion leaves no copy
  // here.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  OPENSSL_cleanse(value.data(), sizeof value);
  check_alloc(ok, "ecurve_mult");
}

}  // namespace ectally
