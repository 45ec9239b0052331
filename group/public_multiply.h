#pragma once
// Sums of products for public points and public scalars only, in variable time
// (field/public_multiply.h): what verifying a proof needs, and nothing a secret reaches.

#include <vector>

#include "field/public_multiply.h"
#include "field/scalar.h"
#include "group/curve.h"

namespace ectally {

using field::PublicTable;

// The tables of public points for the sums below, with one shared inversion: width 5 for a
// point used a few times, 8 for a base that many proofs share.
std::vector<PublicTable> public_tables_var(const std::vector<const Point*>& points,
                                           unsigned window_bits);

// a*P + b*Q from the tables of P and Q.
Point sum_of_products_var(const PublicTable& p, const field::Scalar& a, const PublicTable& q,
                          const field::Scalar& b);

// sum = a*P + b*Q for public scalars a and b.
void multiply_sum_public_var(Point& sum, const Point& p, const field::Scalar& a, const Point& q,
                             const field::Scalar& b);

}  // namespace ectally
