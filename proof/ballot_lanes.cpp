/*
 * Recomputes the commitments of bit proofs as double products, a response times g or Y plus a
 * negated challenge times a ballot point. The tables for g and Y are made separately, so they can
 * serve many ballots, while those for a ballot's own points are built per call. All sums are then
 * evaluated in one batch and made affine together.
 */
#include "proof/ballot_lanes.h"

#include "field/window_sums.h"

namespace ectally::proof {

std::vector<field::WindowTable> lane_bases_var(const Election& election) {
  // An empty result means there are no lanes; bit_commitments_var reads entries 0 and 1 unchecked,
  // so it must not be called with it.
  if (!field::window_lanes_chosen()) return {};
  const field::G1 points[2] = {election.g.value(), election.joint.value()};
  return field::window_tables_var(points, 2);
}

std::vector<Point> bit_commitments_var(const Curve& curve, const BallotBases& bases,
                                       const std::vector<Point>& c1, const std::vector<Point>& c2,
                                       const Scalar* scalars) {
  const std::size_t pairs = c1.size();
  // C1, C2 and C2 - g of every pair, with one shared inversion.
  std::vector<field::G1> points;
  points.reserve(3 * pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    Point c2_minus_g;
    curve.add(c2_minus_g, c2[i], bases.minus_g);
    points.push_back(c1[i].value());
    points.push_back(c2[i].value());
    points.push_back(c2_minus_g.value());
  }
  const std::vector<field::WindowTable> tables =
      field::window_tables_var(points.data(), points.size());
  const field::WindowTable& g = bases.lanes[0];
  const field::WindowTable& joint = bases.lanes[1];
  // The sums below hold pointers into this vector, the tables and the caller's scalars, so it gets
  // its full size first and all three must stay in place until the sums are evaluated.
  std::vector<Scalar> minus_c(2 * pairs);
  std::vector<field::WindowSum> sums;
  sums.reserve(4 * pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    const Scalar* s = scalars + 4 * i;  // c0 c1 s0 s1
    minus_c[2 * i] = scalar_negate(s[0]);
    minus_c[2 * i + 1] = scalar_negate(s[1]);
    // Three tables belong to a pair: for pair 1 they are tables 3, 4 and 5, and its scalars start
    // at 4. Only b1 uses the third, C2 - g, since it tests for a mark of one.
    const field::WindowTable* pair_tables = &tables[3 * i];
    sums.push_back({&g, &s[2], &pair_tables[0], &minus_c[2 * i]});
    sums.push_back({&joint, &s[2], &pair_tables[1], &minus_c[2 * i]});
    sums.push_back({&g, &s[3], &pair_tables[0], &minus_c[2 * i + 1]});
    sums.push_back({&joint, &s[3], &pair_tables[2], &minus_c[2 * i + 1]});
  }
  std::vector<field::G1> values(sums.size());
  field::window_sums_var(sums.data(), sums.size(), values.data());
  std::vector<Point> commitments(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) commitments[k].set(values[k], false);
  curve.make_affine_var(commitments);  // one shared inversion for every commitment's text
  return commitments;
}

}  // namespace ectally::proof
