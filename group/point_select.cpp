// The Jacobian coordinates are OpenSSL's only access to a point's internal form; their getter
// and setter are deprecated without a replacement.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "group/point_select.h"

#include "group/constant_time.h"
#include "group/library_error.h"

namespace ectally {
namespace {

// Coordinates below p fit in four 64-bit words.
constexpr int kWords = 4;

// Makes room for kWords words, so that a constant-time swap never reads past the digits.
bool widen(BIGNUM* value) {
  return BN_set_bit(value, kWords * 64 - 1) == 1 && BN_clear_bit(value, kWords * 64 - 1) == 1;
}

}  // namespace

void select_point(const Curve& curve, Point& target, const Point& source, std::uint32_t mask) {
  BN_CTX* ctx = curve.bn_ctx();
  BnCtxFrame frame(ctx);
  BIGNUM* target_coordinates[3];
  BIGNUM* source_coordinates[3];
  for (int i = 0; i < 3; ++i) {
    target_coordinates[i] = BN_CTX_get(ctx);
    source_coordinates[i] = BN_CTX_get(ctx);
  }
  check_alloc(source_coordinates[2] != nullptr, "epoint_set");
  check_alloc(EC_POINT_get_Jprojective_coordinates_GFp(
                  curve.group(), target.get(), target_coordinates[0], target_coordinates[1],
                  target_coordinates[2], ctx) == 1 &&
                  EC_POINT_get_Jprojective_coordinates_GFp(
                      curve.group(), source.get(), source_coordinates[0], source_coordinates[1],
                      source_coordinates[2], ctx) == 1,
              "epoint_get");
  for (int i = 0; i < 3; ++i) {
    check_alloc(widen(target_coordinates[i]) && widen(source_coordinates[i]), "epoint_set");
    BN_consttime_swap(mask & 1u, target_coordinates[i], source_coordinates[i], kWords);
  }
#if defined(ECTALLY_CTIME_CHECK)
  // The point chosen is published in the ballot; which one it is stays secret.
  for (BIGNUM* coordinate : target_coordinates) {
    unsigned char bytes[kWords * 8];
    ct::declassify(&coordinate, sizeof coordinate);
    BN_bn2binpad(coordinate, bytes, sizeof bytes);
    ct::declassify(bytes, sizeof bytes);
    BN_bin2bn(bytes, sizeof bytes, coordinate);
  }
#endif
  check_alloc(EC_POINT_set_Jprojective_coordinates_GFp(curve.group(), target.get(),
                                                       target_coordinates[0], target_coordinates[1],
                                                       target_coordinates[2], ctx) == 1,
              "epoint_set");
}

}  // namespace ectally
