// The Jacobian coordinates are OpenSSL's only access to a point's internal form; their getter
// and setter are deprecated without a replacement.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "group/point_select.h"

#include "group/constant_time.h"
#include "group/library_error.h"

namespace ectally {
namespace {

// Coordinates are below p: 32 bytes each.
constexpr int kBytes = 32;

}  // namespace

void select_point(const Curve& curve, Point& target, const Point& source, std::uint32_t mask) {
  BN_CTX* ctx = curve.bn_ctx();
  BnCtxFrame frame(ctx);
  BIGNUM* coordinates[2][3];
  for (auto& point : coordinates)
    for (BIGNUM*& coordinate : point) coordinate = BN_CTX_get(ctx);
  check_alloc(coordinates[1][2] != nullptr, "epoint_set");
  check_alloc(EC_POINT_get_Jprojective_coordinates_GFp(curve.group(), target.get(),
                                                       coordinates[0][0], coordinates[0][1],
                                                       coordinates[0][2], ctx) == 1 &&
                  EC_POINT_get_Jprojective_coordinates_GFp(curve.group(), source.get(),
                                                           coordinates[1][0], coordinates[1][1],
                                                           coordinates[1][2], ctx) == 1,
              "epoint_get");
  // The choice between the two is made on fixed-size bytes, where no code of OpenSSL's sees
  // the mask.
  const auto select = static_cast<unsigned char>(mask & 0xff);
  for (int i = 0; i < 3; ++i) {
    unsigned char kept[kBytes], offered[kBytes];
    check_alloc(BN_bn2binpad(coordinates[0][i], kept, kBytes) == kBytes &&
                    BN_bn2binpad(coordinates[1][i], offered, kBytes) == kBytes,
                "epoint_get");
    for (int b = 0; b < kBytes; ++b)
      kept[b] = static_cast<unsigned char>((kept[b] & ~select) | (offered[b] & select));
    // The point chosen is published in the ballot; which one it is stays secret.
    ct::declassify(kept, sizeof kept);
    check_alloc(BN_bin2bn(kept, kBytes, coordinates[0][i]) != nullptr, "epoint_set");
  }
  check_alloc(EC_POINT_set_Jprojective_coordinates_GFp(curve.group(), target.get(),
                                                       coordinates[0][0], coordinates[0][1],
                                                       coordinates[0][2], ctx) == 1,
              "epoint_set");
}

}  // namespace ectally
