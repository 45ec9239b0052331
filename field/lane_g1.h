#pragma once
// Eight points of G1 side by side in the lane field (field/lanes.h): the complete projective
// formulas of field/g1.h (a = 0, 3b = 6), operation for operation, so that every lane gives the
// coordinates the scalar formulas give, mod p. Templates over the backend alone, like the
// lane field itself.
//
// The bounds, in multiples of p. A point's coordinates are below 5p on the way in and out of
// both formulas; an affine second point of an addition has both coordinates at most 2p. In each
// product below, the bounds of its two factors multiply to at most 42, within the 110 that the
// lane product takes (x y < 2^260 p); a multiple by 6 (3b) is reduced below 2p before it meets
// a product or a difference.

#include "field/lanes.h"

namespace ectally::field::lanes {

template <class B>
struct LanePoint {
  Lanes<B> x, y, z;
};

template <class B>
LanePoint<B> lane_infinity() {
  Lanes<B> zero;
  for (auto& limb : zero.limb) limb = B::zero();
  return LanePoint<B>{zero, broadcast<B>(kOne52), zero};
}

template <class B>
LanePoint<B> select(const typename B::V& mask, const LanePoint<B>& a, const LanePoint<B>& b) {
  return LanePoint<B>{select<B>(mask, a.x, b.x), select<B>(mask, a.y, b.y),
                      select<B>(mask, a.z, b.z)};
}

// 3b a reduced: below 2p for a below 18p.
template <class B>
Lanes<B> times_3b(const Lanes<B>& a) {
  return reduce<B>(times<6, B>(a));
}

// The complete doubling, for coordinates below 5p: x3 and y3 below 4p, z3 below 2p.
template <class B>
LanePoint<B> dbl(const LanePoint<B>& a) {
  const Lanes<B> yy = sqr<B>(a.y);                                    // < 2
  const Lanes<B> yy8 = times<8, B>(yy);                               // < 16
  const Lanes<B> yz = mul<B>(a.y, a.z);                               // < 2
  const Lanes<B> t = times_3b<B>(sqr<B>(a.z));                        // < 2
  const Lanes<B> x3_part = mul<B>(t, yy8);                            // 2 x 16; < 2
  const Lanes<B> s_plus_t = add<B>(yy, t);                            // < 4
  const Lanes<B> s_minus_3t = sub<7, B>(yy, times<3, B>(t));          // 3t < 6; < 9
  const Lanes<B> xy = mul<B>(a.x, a.y);                               // < 2
  return LanePoint<B>{times<2, B>(mul<B>(s_minus_3t, xy)),            // 9 x 2; < 4
                      add<B>(x3_part, mul<B>(s_minus_3t, s_plus_t)),  // 9 x 4; < 4
                      mul<B>(yz, yy8)};                               // 2 x 16; < 2
}

// a + (x2, y2, 1), for a's coordinates below 5p and x2, y2 at most 2p: x3 below 5p, y3 and z3
// below 4p.
template <class B>
LanePoint<B> add_affine(const LanePoint<B>& a, const Lanes<B>& x2, const Lanes<B>& y2) {
  const Lanes<B> xx = mul<B>(a.x, x2);                                           // 5 x 2; < 2
  const Lanes<B> yy = mul<B>(a.y, y2);                                           // < 2
  const Lanes<B> xy_cross = sub<5, B>(mul<B>(add<B>(a.x, a.y), add<B>(x2, y2)),  // 10 x 4
                                      add<B>(xx, yy));                           // < 7
  const Lanes<B> yz_cross = add<B>(mul<B>(y2, a.z), a.y);                        // < 7
  const Lanes<B> xz_cross = add<B>(mul<B>(x2, a.z), a.x);                        // < 7
  const Lanes<B> t = times_3b<B>(a.z);                                           // < 2
  const Lanes<B> s_plus_t = add<B>(yy, t);                                       // < 4
  const Lanes<B> s_minus_t = sub<3, B>(yy, t);                                   // < 5
  const Lanes<B> xx3 = times<3, B>(xx);                                          // 3 x1 x2; < 6
  const Lanes<B> xz_3b = times_3b<B>(xz_cross);                                  // < 2
  return LanePoint<B>{
      sub<3, B>(mul<B>(xy_cross, s_minus_t), mul<B>(yz_cross, xz_3b)),  // 7 x 5, 7 x 2; < 5
      add<B>(mul<B>(s_plus_t, s_minus_t), mul<B>(xz_3b, xx3)),          // 4 x 5, 2 x 6; < 4
      add<B>(mul<B>(yz_cross, s_plus_t), mul<B>(xx3, xy_cross))};       // 7 x 4, 6 x 7; < 4
}

}  // namespace ectally::field::lanes
