#pragma once
// Sums of products a P + b Q for public points and public scalars, in variable time: every
// function here branches on its inputs and reads tables at indexes they choose, so no secret may
// reach one (the names end in _var). Verifying a proof needs nothing else.
//
// Each scalar is split by GLV into two halves below 2^127, each half written in width-w NAF,
// and all halves share one run of doublings (Strauss-Shamir) in Jacobian coordinates, adding
// affine odd multiples of the points and of their images under the endomorphism.

#include <cstddef>
#include <vector>

#include "field/g1.h"
#include "field/scalar.h"

namespace ectally::field {

struct AffinePoint {
  Fp x, y;
};

// P, 3P, ..., (2^(w-1) - 1) P and the same multiples of lambda P, affine, for NAF digits of width
// w. The table of the point at infinity is empty.
struct PublicTable {
  unsigned window_bits = 0;
  std::vector<AffinePoint> odd;
  std::vector<AffinePoint> odd_lambda;
};

// The widths a table may have: 8 entries at 5 bits suit a point used a few times, 64 at 8 bits
// a base that a whole election's proofs share.
inline constexpr unsigned kMinWindowBits = 2;
inline constexpr unsigned kMaxWindowBits = 12;

// The tables of `count` points of one width, with one shared inversion.
std::vector<PublicTable> public_tables_var(const G1* points, std::size_t count,
                                           unsigned window_bits);

// One term a P of a sum: the table of P and the scalar a.
struct PublicTerm {
  const PublicTable* table;
  const Scalar* scalar;
};

// The sum of the terms' products, all halves sharing one run of doublings.
G1 multiply_sum_var(const PublicTerm* terms, std::size_t count);
G1 multiply_sum_var(const PublicTable& p, const Scalar& a, const PublicTable& q, const Scalar& b);
// The same from the points, with tables of width 5 made for this sum alone.
G1 multiply_sum_var(const G1& p, const Scalar& a, const G1& q, const Scalar& b);

}  // namespace ectally::field
