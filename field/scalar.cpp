#include "field/scalar.h"

#include <cstddef>

#include "field/constants.h"
#include "field/fp.h"
#include "field/wipe.h"

namespace ectally::field {
namespace {

constexpr std::size_t kWideLimbs = 5;
constexpr int kOrderBits = 254;

// value - m when value >= m, else value; the choice is made with masks.
void subtract_if_not_below(std::uint64_t (&value)[kWideLimbs],
                           const std::uint64_t (&m)[kWideLimbs]) {
  std::uint64_t difference[kWideLimbs];
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < kWideLimbs; ++i)
    difference[i] = detail::sub_borrow(value[i], m[i], borrow);
  const std::uint64_t keep = mask_of(borrow);
  for (std::size_t i = 0; i < kWideLimbs; ++i)
    value[i] = (value[i] & keep) | (difference[i] & ~keep);
}

// out = a * b, all limbs of the full product.
template <std::size_t A, std::size_t B>
void multiply(const std::uint64_t (&a)[A], const std::uint64_t (&b)[B],
              std::uint64_t (&out)[A + B]) {
  for (auto& limb : out) limb = 0;
  for (std::size_t i = 0; i < A; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < B; ++j) {
      const u128 w = static_cast<u128>(a[i]) * b[j] + out[i + j] + carry;
      out[i + j] = static_cast<std::uint64_t>(w);
      carry = static_cast<std::uint64_t>(w >> 64);
    }
    out[i + B] = carry;
  }
}

// Two's complement arithmetic mod 2^256 on four limbs.
struct Signed256 {
  std::uint64_t limb[4];
};

Signed256 subtract(const Signed256& a, const Signed256& b) {
  Signed256 out{};
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < 4; ++i)
    out.limb[i] = detail::sub_borrow(a.limb[i], b.limb[i], borrow);
  return out;
}

template <std::size_t A, std::size_t B>
Signed256 product(const std::uint64_t (&a)[A], const std::uint64_t (&b)[B]) {
  static_assert(A + B <= 4, "the product must fit in four limbs");
  std::uint64_t full[A + B];
  multiply(a, b, full);
  Signed256 out{};
  for (std::size_t i = 0; i < A + B; ++i) out.limb[i] = full[i];
  return out;
}

// The magnitude's two low limbs and the sign mask of a value below 2^127 in magnitude.
void magnitude(const Signed256& value, std::uint64_t (&out)[2], std::uint64_t& negative) {
  negative = mask_of(value.limb[3] >> 63);
  // |v| = (v xor mask) - mask.
  std::uint64_t borrow = 0;
  out[0] = detail::sub_borrow(value.limb[0] ^ negative, negative, borrow);
  out[1] = detail::sub_borrow(value.limb[1] ^ negative, negative, borrow);
}

}  // namespace

Scalar reduce(const WideScalar& k) {
  std::uint64_t value[kWideLimbs];
  for (std::size_t i = 0; i < kWideLimbs; ++i) value[i] = k.limb[i];
  // Long division by shifts: subtract n 2^i where it fits, from the largest i down.
  constexpr int kTopShift = static_cast<int>(kWideLimbs) * 64 - kOrderBits;
  std::uint64_t multiple[kWideLimbs] = {kN[0], kN[1], kN[2], kN[3], 0};
  for (int i = 0; i < kTopShift; ++i) {
    for (std::size_t j = kWideLimbs - 1; j > 0; --j)
      multiple[j] = (multiple[j] << 1) | (multiple[j - 1] >> 63);
    multiple[0] <<= 1;
  }
  for (int i = kTopShift; i >= 0; --i) {
    subtract_if_not_below(value, multiple);
    for (std::size_t j = 0; j + 1 < kWideLimbs; ++j)
      multiple[j] = (multiple[j] >> 1) | (multiple[j + 1] << 63);
    multiple[kWideLimbs - 1] >>= 1;
  }
  const Scalar reduced{{value[0], value[1], value[2], value[3]}};
  wipe(value, sizeof value);
  return reduced;
}

GlvSplit split(const Scalar& k) {
  // The lattice coefficients c1 ~ k kGlvA / n and c2 ~ k kGlvC / n, rounded down; then
  // (k1, k2) = (k, 0) - c1' v1 - c2 v2 with c1' = -c1, which is short.
  std::uint64_t wide1[6];
  std::uint64_t wide2[7];
  multiply(k.limb, kGlvG1, wide1);
  multiply(k.limb, kGlvG2, wide2);
  const std::uint64_t c1[1] = {wide1[4]};
  const std::uint64_t c2[2] = {wide2[4], wide2[5]};
  static constexpr std::uint64_t kA[1] = {kGlvA};
  Signed256 whole{{k.limb[0], k.limb[1], k.limb[2], k.limb[3]}};
  Signed256 k1 = subtract(subtract(whole, product(c1, kA)), product(c2, kGlvB));
  Signed256 k2 = subtract(product(c1, kGlvC), product(c2, kA));
  GlvSplit out{};
  magnitude(k1, out.k1, out.k1_negative);
  magnitude(k2, out.k2, out.k2_negative);
  wipe(wide1, sizeof wide1);
  wipe(wide2, sizeof wide2);
  wipe(&k1, sizeof k1);
  wipe(&k2, sizeof k2);
  wipe(&whole, sizeof whole);
  return out;
}

}  // namespace ectally::field
