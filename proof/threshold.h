#pragma once
// Any t of n trustees: each trustee K deals its x1 as the constant term a_0 of a polynomial
// f_K of degree t - 1 and publishes commitments F_{K,j} = a_j*g to the other coefficients, each
// with a Schnorr proof that it knows a_j. Trustee L's share from K is f_K(L) mod n; anyone can
// check a share against K's public line and commitments, and compute L's verification key
// VK_L = f(L)*g of the joint polynomial from the record alone.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "group/curve.h"
#include "group/secret_scalar.h"
#include "proof/proofs.h"
#include "proof/scalar.h"

namespace ectally::proof {

inline constexpr char kCoefficientTagV2[] = "ectally-coefficient-2";

// A trustee's polynomial, a_0 first. Its scalars wipe themselves; it is never copied.
class Polynomial {
 public:
  Polynomial() = default;
  Polynomial(const Polynomial&) = delete;
  Polynomial& operator=(const Polynomial&) = delete;
  Polynomial(Polynomial&&) = default;
  Polynomial& operator=(Polynomial&&) = default;

  std::vector<Scalar>& coefficients() { return coefficients_; }
  const std::vector<Scalar>& coefficients() const { return coefficients_; }

 private:
  std::vector<Scalar> coefficients_;
};

// a_0 = x1 (keygen's secret line) and a_1..a_{t-1} drawn uniformly mod n. Throws for t = 0.
Polynomial draw_polynomial(Curve& curve, const SecretScalar& x1, std::size_t threshold);

// F_j = a_j*g for j = 1..t-1, and the proof text "c s" per j (one line, as a partial proof):
// w drawn, a = w*g, c the challenge of (tag, id, g, h, K, j, F_j, a), s = w + c*a_j.
struct Commitments {
  std::vector<Point> points;
  Text proof;
};
Commitments commit_polynomial(Curve& curve, const Election& election, std::string_view id,
                              std::size_t trustee, const Polynomial& polynomial);

// The challenge of coefficient j's proof with its commitment a = s*g - c*F_j.
Scalar coefficient_challenge(const Curve& curve, const Election& election, std::string_view id,
                             std::size_t trustee, std::size_t j, const Point& commitment,
                             const Point& nonce_point);

// "" when every coefficient proof ("c s" per j, 2(t-1) scalars) holds; otherwise which fails.
std::string verify_coefficient_proofs(const Curve& curve, const Election& election,
                                      std::string_view id, std::size_t trustee,
                                      const std::vector<Point>& commitments,
                                      const std::vector<Scalar>& proof);

// The commit round's hash: lower-case hex SHA-256 of the public line's text, one line feed, and
// the commitments' text (empty for t = 1).
std::string commitment_hash(std::string_view public_line_text, std::string_view commitments_text);

// f(L) mod n by Horner's rule, constant-time in the coefficients; L is public and nonzero.
Scalar evaluate_share(const Polynomial& polynomial, std::size_t index);

// A1_K + sum over j of L^j*F_{K,j}: what f_K(L)*g must be.
Point share_commitment(const Curve& curve, const Point& a1, const std::vector<Point>& commitments,
                       std::size_t index);
// Whether share*g equals share_commitment; share*g is made in constant time, since a trustee
// checks the share it holds in secret.
bool share_matches(const Curve& curve, const Election& election, const Point& a1,
                   const std::vector<Point>& commitments, std::size_t index, const Scalar& share);

// One qualified trustee's public part: its A1 and its commitments.
struct DealerCommitments {
  Point a1;
  std::vector<Point> commitments;
};
// VK_L: the sum over the qualified trustees of their share commitments at L.
Point verification_key(const Curve& curve, const std::vector<DealerCommitments>& qualified,
                       std::size_t index);

}  // namespace ectally::proof
