// ectally's own arithmetic against OpenSSL's (the reference) on fuzzed inputs: field products,
// sums and both inverses of any two integers below 2^256 (and the mulx/adx products against the
// portable ones on any two held values below 2p, where the processor has them), decompression of
// any x below 2^320 with any parity (and of eight together), the group law on the points found, k*P
// for any k below 2^320 (variable base, from the base's table, and several from tables at once,
// side by side in lanes where the processor has them), the lane field's products on plain words
// against the scalar ones, and the verifiers' variable-time k*P + j*Q, alone and eight side by
// side in the lanes.
#include <openssl/bn.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "field/fp.h"
#include "field/lanes.h"
#include "field/lanes_portable.h"
#include "field/public_multiply.h"
#include "field/scalar.h"
#include "field/window_sums.h"
#include "group/group.h"
#include "group/public_multiply.h"
#include "tests/reference/bn_scalars.h"
#include "tests/reference/reference_curve.h"

namespace {

using ectally::BnPtr;

template <std::size_t N>
std::array<unsigned char, N> take(const std::uint8_t*& data, std::size_t& size) {
  std::array<unsigned char, N> bytes{};
  const std::size_t count = size < N ? size : N;
  std::memcpy(bytes.data(), data, count);
  data += count;
  size -= count;
  return bytes;
}

void require(bool holds) {
  if (!holds) std::abort();
}

std::array<std::uint64_t, 4> limbs_of(const std::array<unsigned char, 32>& little_endian) {
  std::array<std::uint64_t, 4> limbs{};
  for (std::size_t i = 0; i < 32; ++i)
    limbs[i / 8] |= std::uint64_t{little_endian[i]} << (8 * (i % 8));
  return limbs;
}

BnPtr integer_of(const ectally::field::Fp& a) {
  unsigned char bytes[32];
  ectally::field::to_big_endian(a, bytes);
  return BnPtr(BN_bin2bn(bytes, 32, nullptr));
}

void check_field(const ectally::reference::ReferenceCurve& openssl,
                 const std::array<unsigned char, 32>& a_bytes,
                 const std::array<unsigned char, 32>& b_bytes) {
  namespace field = ectally::field;
  const auto a_limbs = limbs_of(a_bytes);
  const auto b_limbs = limbs_of(b_bytes);
  const field::Fp a = field::from_integer({a_limbs[0], a_limbs[1], a_limbs[2], a_limbs[3]});
  const field::Fp b = field::from_integer({b_limbs[0], b_limbs[1], b_limbs[2], b_limbs[3]});
  BnPtr bn_a(BN_lebin2bn(a_bytes.data(), 32, nullptr)),
      bn_b(BN_lebin2bn(b_bytes.data(), 32, nullptr));
  BnPtr expected(BN_new());
  BN_CTX* ctx = openssl.bn_ctx();
  const BIGNUM* p = openssl.p();
  BN_nnmod(bn_a.get(), bn_a.get(), p, ctx);
  BN_nnmod(bn_b.get(), bn_b.get(), p, ctx);
  require(BN_cmp(integer_of(a).get(), bn_a.get()) == 0);
  BN_mod_mul(expected.get(), bn_a.get(), bn_b.get(), p, ctx);
  require(BN_cmp(integer_of(field::mul(a, b)).get(), expected.get()) == 0);
  BN_mod_sqr(expected.get(), bn_a.get(), p, ctx);
  require(BN_cmp(integer_of(field::sqr(a)).get(), expected.get()) == 0);
  BN_mod_add(expected.get(), bn_a.get(), bn_b.get(), p, ctx);
  require(BN_cmp(integer_of(field::add(a, b)).get(), expected.get()) == 0);
  BN_mod_sub(expected.get(), bn_a.get(), bn_b.get(), p, ctx);
  require(BN_cmp(integer_of(field::sub(a, b)).get(), expected.get()) == 0);
  if (!BN_is_zero(bn_a.get())) {
    BN_mod_inverse(expected.get(), bn_a.get(), p, ctx);
    require(BN_cmp(integer_of(field::inverse(a)).get(), expected.get()) == 0);
    require(BN_cmp(integer_of(field::inverse_var(a)).get(), expected.get()) == 0);
  }
}

// The fuzzed bytes as a held value below 2p (the top bits cleared, 2p taken off if it fits).
ectally::field::Fp held_value(const std::array<unsigned char, 32>& bytes) {
  namespace field = ectally::field;
  auto limbs = limbs_of(bytes);
  limbs[3] &= ~std::uint64_t{0} >> 1;
  const std::uint64_t t[4] = {limbs[0], limbs[1], limbs[2], limbs[3]};
  return field::detail::subtract_if_not_below(t, field::k2P);
}

bool same_limbs(const ectally::field::Fp& x, const ectally::field::Fp& y) {
  return std::memcmp(x.limb, y.limb, sizeof x.limb) == 0;
}

void check_field_paths(const std::array<unsigned char, 32>& a_bytes,
                       const std::array<unsigned char, 32>& b_bytes) {
  namespace field = ectally::field;
  const field::Fp a = held_value(a_bytes);
  const field::Fp b = held_value(b_bytes);
  const field::Fp fermat = field::detail::canonical(field::inverse_fermat(a));
  require(same_limbs(field::detail::canonical(field::inverse(a)), fermat));
  require(same_limbs(field::detail::canonical(field::inverse_var(a)), fermat));
  // Eight lanes of a and b mixed, multiplied in the lane field: the scalar products, below p.
  using field::lanes::PortableLanes;
  field::Fp xs[8], ys[8], products[8];
  for (int l = 0; l < 8; ++l) {
    xs[l] = l % 2 == 0 ? a : b;
    ys[l] = l % 3 == 0 ? b : field::add(a, b);
  }
  field::lanes::to_fp<PortableLanes>(
      field::lanes::mul<PortableLanes>(field::lanes::from_fp<PortableLanes>(xs),
                                       field::lanes::from_fp<PortableLanes>(ys)),
      products);
  for (int l = 0; l < 8; ++l)
    require(same_limbs(products[l], field::detail::canonical(field::mul(xs[l], ys[l]))));
#ifdef ECTALLY_FIELD_HAS_X86_ADD
  require(same_limbs(field::detail::add_x86(a, b), field::detail::add_reduced(a, b)));
  require(same_limbs(field::detail::sub_x86(a, b), field::detail::sub_portable(a, b)));
#endif
#ifdef ECTALLY_FIELD_HAS_ADX
  if (!field::detail::processor_has_adx()) return;
  const field::Fp product = field::detail::mul_adx(a, b);
  const field::Fp square = field::detail::sqr_adx(a);
  require(same_limbs(product, field::detail::mul_portable(a, b)));
  require(same_limbs(square, field::detail::sqr_portable(a)));
#endif
}

// The scalars mod n against OpenSSL's integers: the 64 bytes read as one big-endian 512-bit
// value, as a challenge's digest is, then the product of the two halves' residues.
void check_scalars(const ectally::reference::ReferenceCurve& openssl,
                   const std::array<unsigned char, 32>& a_bytes,
                   const std::array<unsigned char, 32>& b_bytes) {
  namespace field = ectally::field;
  std::array<unsigned char, 64> wide{};
  std::memcpy(wide.data(), a_bytes.data(), 32);
  std::memcpy(wide.data() + 32, b_bytes.data(), 32);
  auto same_scalar = [](const field::Scalar& ours, const BIGNUM* theirs) {
    unsigned char bytes[32];
    field::scalar_to_bytes(ours, bytes);
    BnPtr value(BN_bin2bn(bytes, 32, nullptr));
    return value != nullptr && BN_cmp(value.get(), theirs) == 0;
  };
  BN_CTX* ctx = openssl.bn_ctx();
  BnPtr value(BN_bin2bn(wide.data(), 64, nullptr)), expected(BN_new());
  require(BN_mod(expected.get(), value.get(), openssl.order(), ctx) == 1);
  require(same_scalar(field::scalar_from_bytes(wide.data(), wide.size()), expected.get()));

  const field::Scalar a = field::scalar_from_bytes(a_bytes.data(), 32);
  const field::Scalar b = field::scalar_from_bytes(b_bytes.data(), 32);
  BnPtr bn_a(BN_bin2bn(a_bytes.data(), 32, nullptr)), bn_b(BN_bin2bn(b_bytes.data(), 32, nullptr));
  require(BN_mod_mul(expected.get(), bn_a.get(), bn_b.get(), openssl.order(), ctx) == 1);
  require(same_scalar(field::scalar_mul(a, b), expected.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ectally::reference::ReferenceCurve openssl;
  ectally::Curve curve;
  const auto a_bytes = take<32>(data, size);
  const auto b_bytes = take<32>(data, size);
  check_field(openssl, a_bytes, b_bytes);
  check_field_paths(a_bytes, b_bytes);
  check_scalars(openssl, a_bytes, b_bytes);

  // Two x values below 2^320 with their parities, and a scalar below 2^320.
  const auto x_bytes = take<40>(data, size);
  const auto parities = take<2>(data, size);
  const auto y_bytes = take<40>(data, size);
  const auto k_bytes = take<40>(data, size);
  const auto j_bytes = take<40>(data, size);
  BnPtr x(BN_lebin2bn(x_bytes.data(), 40, nullptr)), y(BN_lebin2bn(y_bytes.data(), 40, nullptr));
  BnPtr k(BN_lebin2bn(k_bytes.data(), 40, nullptr));
  BnPtr j(BN_lebin2bn(j_bytes.data(), 40, nullptr));
  const int parity_x = static_cast<signed char>(parities[0]) % 3;
  const int parity_y = static_cast<signed char>(parities[1]) % 3;

  ectally::Point p, q;
  ectally::EcPointPtr p_ref = openssl.new_point(), q_ref = openssl.new_point();
  require(ectally::decompress(curve, x.get(), parity_x, p) ==
          openssl.decompress(x.get(), parity_x, p_ref.get()));
  require(ectally::decompress(curve, y.get(), parity_y, q) ==
          openssl.decompress(y.get(), parity_y, q_ref.get()));
  auto same = [&](const ectally::Point& ours, const EC_POINT* theirs) {
    ectally::Text a, b;
    ectally::append_point(a, curve, ours);
    openssl.append_point(b, theirs);
    return a == b;
  };
  require(same(p, p_ref.get()) && same(q, q_ref.get()));
  // The same x in the limbs that the radix-64 reader leaves.
  std::uint64_t x_limbs[5] = {};
  for (std::size_t i = 0; i < x_bytes.size(); ++i)
    x_limbs[i / 8] |= std::uint64_t{x_bytes[i]} << (8 * (i % 8));
  ectally::Point from_limbs;
  require(ectally::decompress(curve, x_limbs, parity_x, from_limbs) == !curve.is_infinity(p));
  require(curve.equal(from_limbs, p));
  // Eight x's decompressed together (side by side where the processor has AVX-512 IFMA), each
  // as decompressed alone, up to the first with no point.
  std::uint64_t many_x[8][5];
  int many_parity[8];
  for (int i = 0; i < 8; ++i) {
    for (int l = 0; l < 5; ++l) many_x[i][l] = x_limbs[l];
    many_x[i][0] += static_cast<std::uint64_t>(i) * k_bytes[i];
    many_parity[i] = (parity_x + i) % 3;
  }
  ectally::Point many[8];
  const std::size_t found = ectally::decompress_many(curve, many_x, many_parity, 8, many);
  for (std::size_t i = 0; i <= found && i < 8; ++i) {
    ectally::Point alone;
    const bool has_point = ectally::decompress(curve, many_x[i], many_parity[i], alone);
    require(has_point == (i < found) && curve.equal(alone, many[i]));
  }

  ectally::Point sum;
  ectally::EcPointPtr sum_ref = openssl.new_point();
  curve.add(sum, p, q);
  openssl.add(sum_ref.get(), p_ref.get(), q_ref.get());
  require(same(sum, sum_ref.get()));
  curve.add(sum, sum, sum);  // doubling from a projective point
  openssl.add(sum_ref.get(), sum_ref.get(), sum_ref.get());
  require(same(sum, sum_ref.get()));
  curve.negate(sum);
  openssl.negate(sum_ref.get());
  curve.add(sum, sum, p);
  openssl.add(sum_ref.get(), sum_ref.get(), p_ref.get());
  require(same(sum, sum_ref.get()));
  require(curve.equal(sum, sum) && curve.equal(p, q) == openssl.equal(p_ref.get(), q_ref.get()));

  ectally::Point product;
  ectally::EcPointPtr product_ref = openssl.new_point();
  ectally::reference::multiply(curve, product, sum, k.get());
  openssl.multiply(product_ref.get(), sum_ref.get(), k.get());
  require(same(product, product_ref.get()));
  ectally::SecretScalar k_limbs;
  for (std::size_t i = 0; i < k_bytes.size(); ++i)
    k_limbs.value().limb[i / 8] |= std::uint64_t{k_bytes[i]} << (8 * (i % 8));
  const ectally::BaseTable table(sum);
  curve.multiply(product, table, k_limbs);
  require(same(product, product_ref.get()));
  // Three products from the table at once: each as one alone.
  ectally::Point many_products[3], alone;
  ectally::Point* const many_of[3] = {&many_products[0], &many_products[1], &many_products[2]};
  const ectally::BaseTable* const tables[3] = {&table, &table, &table};
  ectally::SecretScalar j_limbs;
  for (std::size_t i = 0; i < j_bytes.size(); ++i)
    j_limbs.value().limb[i / 8] |= std::uint64_t{j_bytes[i]} << (8 * (i % 8));
  const ectally::SecretScalar* const scalars[3] = {&k_limbs, &j_limbs, &k_limbs};
  curve.multiply_many(many_of, tables, scalars, 3);
  for (int i = 0; i < 3; ++i) {
    curve.multiply(alone, table, *scalars[i]);
    require(curve.equal(many_products[i], alone));
  }

  ectally::EcPointPtr second_ref = openssl.new_point();
  openssl.multiply(product_ref.get(), p_ref.get(), k.get());
  openssl.multiply(second_ref.get(), q_ref.get(), j.get());
  openssl.add(product_ref.get(), product_ref.get(), second_ref.get());
  ectally::multiply_sum_public_var(product, p, ectally::field::reduce(k_limbs.value()), q,
                                   ectally::field::reduce(j_limbs.value()));
  require(same(product, product_ref.get()));

  // Such sums eight side by side in the lanes, where the processor has them, each as the scalar
  // code makes it: on P and Q, and on pairs whose additions meet equal x's (P = Q, P = -Q).
  namespace field = ectally::field;
  if (field::window_lanes_chosen()) {
    const field::Scalar a = field::reduce(k_limbs.value());
    const field::Scalar b = field::reduce(j_limbs.value());
    const field::G1 points[3] = {p.value(), q.value(), field::neg(p.value())};
    const std::vector<field::WindowTable> tables = field::window_tables_var(points, 3);
    const struct {
      std::size_t p, q;
      const field::Scalar *a, *b;
    } cases[field::kSumLanes] = {{0, 1, &a, &b}, {1, 0, &a, &b}, {0, 0, &a, &b}, {0, 2, &a, &a},
                                 {0, 2, &a, &b}, {1, 1, &b, &b}, {2, 1, &b, &a}, {0, 0, &a, &a}};
    field::WindowSum sums[field::kSumLanes];
    for (std::size_t i = 0; i < field::kSumLanes; ++i)
      sums[i] = {&tables[cases[i].p], cases[i].a, &tables[cases[i].q], cases[i].b};
    field::G1 lanes[field::kSumLanes];
    field::window_sums_var(sums, field::kSumLanes, lanes);
    for (std::size_t i = 0; i < field::kSumLanes; ++i) {
      const field::G1 expected =
          field::multiply_sum_var(points[cases[i].p], *cases[i].a, points[cases[i].q], *cases[i].b);
      require(field::equal(lanes[i], expected) != 0);
    }
  }
  return 0;
}
