#include "field/scalar.h"

#include <cstddef>

#include "base/wipe.h"
#include "field/constants.h"
#include "field/fp.h"
#include "field/montgomery.h"

namespace ectally::field {
namespace {

// value - m when value >= m, else value; the choice is made with masks.
template <std::size_t N>
void subtract_if_not_below(std::uint64_t (&value)[N], const std::uint64_t (&m)[N]) {
  std::uint64_t difference[N];
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < N; ++i) difference[i] = detail::sub_borrow(value[i], m[i], borrow);
  const std::uint64_t keep = mask_of(borrow);
  for (std::size_t i = 0; i < N; ++i) value[i] = (value[i] & keep) | (difference[i] & ~keep);
  wipe(difference, sizeof difference);
}

struct Limbs {
  std::uint64_t limb[4];
};

// 2^count mod n, by doubling 1 count times; n < 2^254, so a doubled value below n fits in four
// limbs. Compile time only.
constexpr Limbs power_of_two_mod_n(int count) {
  Limbs value{{1, 0, 0, 0}};
  for (int i = 0; i < count; ++i) {
    std::uint64_t carry = 0;
    std::uint64_t doubled[4] = {};
    for (std::size_t j = 0; j < 4; ++j)
      doubled[j] = detail::add_carry(value.limb[j], value.limb[j], carry);
    std::uint64_t difference[4] = {};
    std::uint64_t borrow = 0;
    for (std::size_t j = 0; j < 4; ++j)
      difference[j] = detail::sub_borrow(doubled[j], kN[j], borrow);
    for (std::size_t j = 0; j < 4; ++j) value.limb[j] = borrow != 0 ? doubled[j] : difference[j];
  }
  return value;
}

// The Montgomery radix R = 2^256 and its square, mod n, and -n^-1 mod 2^64.
constexpr Limbs kRModN = power_of_two_mod_n(256);
constexpr Limbs kR2ModN = power_of_two_mod_n(512);
constexpr std::uint64_t kNNegInverse = detail::negated_inverse(kN[0]);

// a b R^-1 mod n, for any a below 2^256 and b below n: then a b < n R, so the four rows of
// Montgomery quotients leave a value below 2n, and one masked subtraction brings it below n.
// Each row adds a[i] b, then the multiple of n that clears the lowest limb, and shifts down by
// one limb.
Scalar montgomery_product(const std::uint64_t (&a)[4], const std::uint64_t (&b)[4]) {
  std::uint64_t t[6] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < 4; ++j) t[j] = detail::multiply_add(a[i], b[j], t[j], carry);
    std::uint64_t top = 0;
    t[4] = detail::add_carry(t[4], carry, top);
    t[5] = top;
    const std::uint64_t m = t[0] * kNNegInverse;
    carry = 0;
    detail::multiply_add(m, kN[0], t[0], carry);
    for (std::size_t j = 1; j < 4; ++j) t[j - 1] = detail::multiply_add(m, kN[j], t[j], carry);
    top = 0;
    t[3] = detail::add_carry(t[4], carry, top);
    t[4] = t[5] + top;
  }
  // Below 2n < 2^255: t[4] is zero and the four low limbs hold the value.
  std::uint64_t value[4] = {t[0], t[1], t[2], t[3]};
  subtract_if_not_below(value, kN);
  const Scalar result{{value[0], value[1], value[2], value[3]}};
  wipe(t, sizeof t);
  wipe(value, sizeof value);
  return result;
}

// Any value below 2^512 given as N limbs (N from 4 to 8) mod n, wiping the value: with
// value = lo + hi R, lo mod n is lo R R^-1 and hi R mod n is hi R^2 R^-1, two Montgomery
// products and a sum. The same products and masks run whatever the value.
template <std::size_t N>
Scalar reduce_limbs(std::uint64_t (&value)[N]) {
  static_assert(N >= 4 && N <= 8, "a value of four to eight limbs");
  std::uint64_t lo[4] = {value[0], value[1], value[2], value[3]};
  std::uint64_t hi[4] = {};
  for (std::size_t i = 4; i < N; ++i) hi[i - 4] = value[i];
  const Scalar reduced =
      scalar_add(montgomery_product(lo, kRModN.limb), montgomery_product(hi, kR2ModN.limb));
  wipe(lo, sizeof lo);
  wipe(hi, sizeof hi);
  wipe(value, sizeof value);
  detail::check_below(reduced.limb, kN, "scalar reduction", "n");
  return reduced;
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

Scalar::~Scalar() { wipe(limb, sizeof limb); }

Scalar reduce(const WideScalar& k) {
  std::uint64_t value[5];
  for (std::size_t i = 0; i < 5; ++i) value[i] = k.limb[i];
  return reduce_limbs(value);
}

Scalar scalar_from_bytes(const unsigned char* bytes, std::size_t size) {
  std::uint64_t value[8] = {};
  const std::size_t used = size < 64 ? size : 64;
  for (std::size_t i = 0; i < used; ++i) {
    const std::size_t from_end = used - 1 - i;  // counted from the least significant byte
    value[from_end / 8] |= std::uint64_t{bytes[i]} << (8 * (from_end % 8));
  }
  return reduce_limbs(value);
}

void scalar_to_bytes(const Scalar& value, unsigned char (&bytes)[32]) {
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t b = 0; b < 8; ++b)
      bytes[(3 - i) * 8 + b] = static_cast<unsigned char>(value.limb[i] >> (56 - 8 * b));
}

Scalar scalar_add(const Scalar& a, const Scalar& b) {
  // Both below n < 2^254: the sum fits in four limbs with no carry out.
  detail::check_below(a.limb, kN, "scalar_add", "n");
  detail::check_below(b.limb, kN, "scalar_add", "n");
  std::uint64_t sum[4];
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < 4; ++i) sum[i] = detail::add_carry(a.limb[i], b.limb[i], carry);
  subtract_if_not_below(sum, kN);
  const Scalar result{{sum[0], sum[1], sum[2], sum[3]}};
  wipe(sum, sizeof sum);
  detail::check_below(result.limb, kN, "scalar_add", "n");
  return result;
}

Scalar scalar_negate(const Scalar& a) {
  // n - a, with n subtracted once more when a = 0 and the difference is n itself.
  detail::check_below(a.limb, kN, "scalar_negate", "n");
  std::uint64_t difference[4];
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < 4; ++i) difference[i] = detail::sub_borrow(kN[i], a.limb[i], borrow);
  subtract_if_not_below(difference, kN);
  const Scalar result{{difference[0], difference[1], difference[2], difference[3]}};
  wipe(difference, sizeof difference);
  detail::check_below(result.limb, kN, "scalar_negate", "n");
  return result;
}

Scalar scalar_sub(const Scalar& a, const Scalar& b) { return scalar_add(a, scalar_negate(b)); }

Scalar scalar_mul(const Scalar& a, const Scalar& b) {
  // (a b R^-1) R^2 R^-1 = a b.
  detail::check_below(a.limb, kN, "scalar_mul", "n");
  detail::check_below(b.limb, kN, "scalar_mul", "n");
  const Scalar reduced = montgomery_product(a.limb, b.limb);
  return montgomery_product(reduced.limb, kR2ModN.limb);
}

Scalar scalar_select(std::uint32_t mask, const Scalar& when_set, const Scalar& otherwise) {
  const std::uint64_t wide = mask_of(mask & 1u);
  Scalar result{};
  for (std::size_t i = 0; i < 4; ++i)
    result.limb[i] = (when_set.limb[i] & wide) | (otherwise.limb[i] & ~wide);
  return result;
}

bool scalar_equal_var(const Scalar& a, const Scalar& b) {
  for (std::size_t i = 0; i < 4; ++i)
    if (a.limb[i] != b.limb[i]) return false;
  return true;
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
