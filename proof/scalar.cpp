#include "proof/scalar.h"

#include <openssl/crypto.h>

#include "group/constant_time.h"
#include "group/library_error.h"
#include "group/radix64.h"

namespace ectally::proof {
namespace {

__extension__ using Wide = unsigned __int128;
using Limbs4 = std::array<std::uint64_t, 4>;
using Limbs8 = std::array<std::uint64_t, 8>;

// n = 36u^4 + 36u^3 + 18u^2 + 6u + 1 for u = -(2^62 + 2^55 + 1), least significant limb first.
constexpr Limbs4 kOrder = {0xa10000000000000dULL, 0xff9f800000000010ULL, 0xba344d8000000007ULL,
                           0x2523648240000001ULL};
constexpr int kOrderBits = 254;

template <std::size_t N>
void wipe(std::array<std::uint64_t, N>& limbs) {
  OPENSSL_cleanse(limbs.data(), sizeof limbs);
}

// value -= m when value >= m; the choice is made with a mask, never a branch.
template <std::size_t N>
void subtract_if_not_below(std::array<std::uint64_t, N>& value,
                           const std::array<std::uint64_t, N>& m) {
  std::array<std::uint64_t, N> difference{};
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::uint64_t d = value[i] - m[i];
    const auto b1 = static_cast<std::uint64_t>(value[i] < m[i]);
    difference[i] = d - borrow;
    borrow = b1 | static_cast<std::uint64_t>(d < borrow);
  }
  const std::uint64_t keep_difference = borrow - 1;
  for (std::size_t i = 0; i < N; ++i)
    value[i] = (difference[i] & keep_difference) | (value[i] & ~keep_difference);
  wipe(difference);
}

// Any 512-bit value modulo n: long division by shifts, n * 2^k subtracted where it fits for
// k = 258 down to 0. Slow next to Montgomery's method, but a few microseconds against the
// hundreds that a point multiplication costs, and plainly constant-time.
Scalar reduce(Limbs8& value) {
  Limbs8 multiple{};
  constexpr int kTopShift = 512 - kOrderBits;  // n * 2^258 still fits in 512 bits
  // n * 2^258 = n * 2^256 * 4: limbs shifted by four places, then by two bits.
  for (std::size_t i = 0; i < 4; ++i) multiple[i + 4] = kOrder[i] << 2;
  for (std::size_t i = 1; i < 4; ++i) multiple[i + 4] |= kOrder[i - 1] >> 62;
  for (int k = kTopShift; k >= 0; --k) {
    subtract_if_not_below(value, multiple);
    for (std::size_t i = 0; i + 1 < 8; ++i)
      multiple[i] = (multiple[i] >> 1) | (multiple[i + 1] << 63);
    multiple[7] >>= 1;
  }
  Scalar result;
  for (std::size_t i = 0; i < 4; ++i) result.limbs[i] = value[i];
  wipe(value);
  return result;
}

void to_big_endian(const Limbs4& limbs, unsigned char* bytes) {
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t b = 0; b < 8; ++b)
      bytes[(3 - i) * 8 + b] = static_cast<unsigned char>(limbs[i] >> (56 - 8 * b));
}

}  // namespace

Scalar::~Scalar() { OPENSSL_cleanse(limbs.data(), sizeof limbs); }

Scalar scalar_from_bytes(const unsigned char* bytes, std::size_t size) {
  if (size > 64) throw LibraryError::internal("scalar");
  Limbs8 value{};
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t from_end = size - 1 - i;  // byte position counted from the least significant
    value[from_end / 8] |= static_cast<std::uint64_t>(bytes[i]) << (8 * (from_end % 8));
  }
  return reduce(value);
}

Scalar scalar_from_bn(const BIGNUM* value) {
  std::array<unsigned char, 64> bytes{};
  check_alloc(BN_bn2binpad(value, bytes.data(), static_cast<int>(bytes.size())) == 64, "scalar");
  Scalar result = scalar_from_bytes(bytes.data(), bytes.size());
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return result;
}

SecretBnPtr scalar_to_bn(const Scalar& value) {
  std::array<unsigned char, 32> bytes{};
  to_big_endian(value.limbs, bytes.data());
  SecretBnPtr bn(BN_new());
  check_alloc(bn != nullptr, "scalar");
  BN_set_flags(bn.get(), BN_FLG_CONSTTIME);
  const bool ok = BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), bn.get()) != nullptr;
  OPENSSL_cleanse(bytes.data(), bytes.size());
  check_alloc(ok, "scalar");
  return bn;
}

Scalar scalar_add(const Scalar& a, const Scalar& b) {
  // Both below n < 2^254: the sum fits in four limbs with no carry out.
  Limbs4 sum{};
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Wide s = static_cast<Wide>(a.limbs[i]) + b.limbs[i] + carry;
    sum[i] = static_cast<std::uint64_t>(s);
    carry = static_cast<std::uint64_t>(s >> 64);
  }
  subtract_if_not_below(sum, kOrder);
  Scalar result;
  result.limbs = sum;
  wipe(sum);
  return result;
}

Scalar scalar_negate(const Scalar& a) {
  // n - a, and 0 for a = 0: computed as (n - a) with n subtracted once more when it is n.
  Limbs4 difference{};
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint64_t d = kOrder[i] - a.limbs[i];
    const auto b1 = static_cast<std::uint64_t>(kOrder[i] < a.limbs[i]);
    difference[i] = d - borrow;
    borrow = b1 | static_cast<std::uint64_t>(d < borrow);
  }
  subtract_if_not_below(difference, kOrder);
  Scalar result;
  result.limbs = difference;
  wipe(difference);
  return result;
}

Scalar scalar_sub(const Scalar& a, const Scalar& b) { return scalar_add(a, scalar_negate(b)); }

Scalar scalar_mul(const Scalar& a, const Scalar& b) {
  Limbs8 product{};
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const Wide t = static_cast<Wide>(a.limbs[i]) * b.limbs[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    product[i + 4] = carry;
  }
  return reduce(product);
}

Scalar scalar_select(std::uint32_t mask, const Scalar& when_set, const Scalar& otherwise) {
  const std::uint64_t wide_mask = 0 - static_cast<std::uint64_t>(mask & 1u);
  Scalar result;
  for (std::size_t i = 0; i < 4; ++i)
    result.limbs[i] = (when_set.limbs[i] & wide_mask) | (otherwise.limbs[i] & ~wide_mask);
  return result;
}

Scalar random_scalar_mod_n(Curve& curve) {
  // Each draw is uniform in [2^255, 2^256): 255 random bits below a fixed top bit. Two of them
  // side by side hold 510 random bits.
  const SecretScalar high = curve.random_scalar();
  const SecretScalar low = curve.random_scalar();
  std::array<unsigned char, 64> bytes{};
  for (std::size_t limb = 0; limb < 4; ++limb) {
    for (std::size_t byte = 0; byte < 8; ++byte) {
      bytes[31 - 8 * limb - byte] = static_cast<unsigned char>(high.value().limb[limb] >> (8 * byte));
      bytes[63 - 8 * limb - byte] = static_cast<unsigned char>(low.value().limb[limb] >> (8 * byte));
    }
  }
  Scalar result = scalar_from_bytes(bytes.data(), bytes.size());
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return result;
}

Scalar scalar_from_secret(const SecretScalar& value) {
  field::Scalar reduced = field::reduce(value.value());
  Scalar result;
  for (std::size_t i = 0; i < 4; ++i) result.limbs[i] = reduced.limb[i];
  field::wipe(&reduced, sizeof reduced);
  return result;
}

SecretScalar scalar_to_secret(const Scalar& value) {
  SecretScalar secret;
  for (std::size_t i = 0; i < 4; ++i) secret.value().limb[i] = value.limbs[i];
  secret.value().limb[4] = 0;
  return secret;
}

bool scalar_equal_var(const Scalar& a, const Scalar& b) { return a.limbs == b.limbs; }

void append_scalar(Text& out, const Scalar& value) {
  const SecretBnPtr bn = scalar_to_bn(value);
  append_radix64(out, bn.get());
}

void declassify(const Scalar& value) { ct::declassify(value.limbs.data(), sizeof value.limbs); }

}  // namespace ectally::proof
