/*
 * Deals a secret among trustees as a polynomial modulo n and checks the result from public points.
 * A dealer draws the polynomial, commits to its coefficients with proofs of knowledge, and
 * evaluates it at a receiver's index; the receiver compares its share with share_commitment, and
 * verification_key adds the same points over the dealers. The constant term's point A1 travels
 * apart from the commitments, so commitments[j - 1] belongs to coefficient j throughout. Secret
 * scalars are multiplied through multiply_secret; multiply_sum_public_var gets public values only.
 */
#include "proof/threshold.h"

#include "base/library_error.h"
#include "group/point_codec.h"
#include "group/public_multiply.h"
#include "proof/challenge.h"
#include "proof/digest.h"
#include "proof/group_invariants.h"
#include "proof/proof_steps.h"

namespace ectally::proof {

Polynomial draw_polynomial(Curve& curve, const SecretScalar& x1, std::size_t threshold) {
  if (threshold == 0) throw LibraryError::internal("threshold");
  Polynomial polynomial;
  std::vector<Scalar>& a = polynomial.coefficients();
  // Reserved first, so that no reallocation leaves a copy of a coefficient behind.
  a.reserve(threshold);
  a.push_back(scalar_from_secret(x1));
  for (std::size_t j = 1; j < threshold; ++j) a.push_back(random_scalar_mod_n(curve));
  return polynomial;
}

Scalar coefficient_challenge(const Curve& curve, const Election& election, std::string_view id,
                             std::size_t trustee, std::size_t j, const Point& commitment,
                             const Point& nonce_point) {
  // Prover and verifier both come through here, so the order of the inputs is part of the proof
  // format. Hashing id, trustee and j ties a proof to one coefficient of one dealer.
  ChallengeInput input(curve, kCoefficientTagV2);
  input.word(id).point(election.g).point(election.h).number(trustee).number(j);
  input.point(commitment).point(nonce_point);
  return input.challenge();
}

Commitments commit_polynomial(Curve& curve, const Election& election, std::string_view id,
                              std::size_t trustee, const Polynomial& polynomial) {
  const std::vector<Scalar>& a = polynomial.coefficients();
  const BaseTable g(election.g);
  Commitments out;
  // At least a_0 must be present, as draw_polynomial ensures, because the subtraction is unsigned.
  // With a_0 alone, points and proof both stay empty.
  out.points.resize(a.size() - 1);
  for (std::size_t j = 1; j < a.size(); ++j) multiply_secret(curve, out.points[j - 1], g, a[j]);
  for (std::size_t j = 1; j < a.size(); ++j) {
    // w must stay secret and be drawn anew for each j: whoever learns it gets a_j as (s - w)/c
    // from the published pair.
    const Scalar w = random_scalar_mod_n(curve);
    Point nonce_point;
    multiply_secret(curve, nonce_point, g, w);
    const Scalar c =
        coefficient_challenge(curve, election, id, trustee, j, out.points[j - 1], nonce_point);
    append_published(out.proof, c);
    append_published(out.proof, scalar_add(w, scalar_mul(c, a[j])));
  }
  return out;
}

std::string verify_coefficient_proofs(const Curve& curve, const Election& election,
                                      std::string_view id, std::size_t trustee,
                                      const std::vector<Point>& commitments,
                                      const std::vector<Scalar>& proof) {
  check_in_group(election.g, "verify_coefficient_proofs");
  check_in_group(commitments, "verify_coefficient_proofs");
  if (proof.size() != 2 * commitments.size())
    return std::to_string(proof.size()) + " scalars where " +
           std::to_string(2 * commitments.size()) + " belong";
  for (std::size_t j = 1; j <= commitments.size(); ++j) {
    const Scalar& c = proof[2 * (j - 1)];
    const Scalar& s = proof[2 * (j - 1) + 1];
    Point nonce_point;
    // The proof does not carry the nonce point. As s = w + c*a_j, s*g - c*F_j gives back w*g, so
    // an honest proof hashes to the same c.
    multiply_sum_public_var(nonce_point, election.g, s, commitments[j - 1], scalar_negate(c));
    const Scalar expected =
        coefficient_challenge(curve, election, id, trustee, j, commitments[j - 1], nonce_point);
    if (!scalar_equal_var(expected, c))
      return "coefficient " + std::to_string(j) +
             ": the proof of knowledge of its discrete log fails";
  }
  return "";
}

std::string commitment_hash(std::string_view public_line_text, std::string_view commitments_text) {
  std::string bytes;
  bytes.reserve(public_line_text.size() + 1 + commitments_text.size());
  bytes.append(public_line_text).append(1, '\n').append(commitments_text);
  return sha256_hex(bytes, "commitment_hash");
}

Scalar evaluate_share(const Polynomial& polynomial, std::size_t index) {
  const std::vector<Scalar>& a = polynomial.coefficients();
  // At index 0 the value would be a_0, the dealer's secret itself.
  if (a.empty() || index == 0) throw LibraryError::internal("evaluate_share");
  const Scalar at = small_scalar(index);
  Scalar value = a.back();
  // From the highest coefficient down: a = {5, 2, 3} at 2 goes 3, 3*2 + 2 = 8, 8*2 + 5 = 21. A
  // single coefficient skips the loop.
  for (std::size_t j = a.size() - 1; j-- > 0;) value = scalar_add(scalar_mul(value, at), a[j]);
  return value;
}

Point share_commitment(const Curve& curve, const Point& a1, const std::vector<Point>& commitments,
                       std::size_t index) {
  check_in_group(a1, "share_commitment");
  check_in_group(commitments, "share_commitment");
  // Horner's rule on the points: ((F_{t-1}*L + F_{t-2})*L + ... + F_1)*L + A1.
  const Scalar at = small_scalar(index);
  const Scalar one = small_scalar(1);
  Point value;
  curve.set_infinity(value);
  // Starting from infinity, the first pass yields the highest commitment; with no commitments the
  // result is A1 alone.
  for (std::size_t j = commitments.size(); j > 0; --j) {
    Point next;
    multiply_sum_public_var(next, value, at, commitments[j - 1], one);
    value = next;
  }
  Point result;
  multiply_sum_public_var(result, value, at, a1, one);
  return result;
}

bool share_matches(const Curve& curve, const Election& election, const Point& a1,
                   const std::vector<Point>& commitments, std::size_t index, const Scalar& share) {
  Point product;
  multiply_secret(curve, product, election.g, share);
  return curve.equal(product, share_commitment(curve, a1, commitments, index));
}

Point verification_key(const Curve& curve, const std::vector<DealerCommitments>& qualified,
                       std::size_t index) {
  Point sum;
  curve.set_infinity(sum);
  // The joint polynomial is the sum of the qualified dealers' polynomials, so their points at one
  // index add up to its value there times g. Another set of dealers gives another key.
  for (const DealerCommitments& dealer : qualified)
    curve.add(sum, sum, share_commitment(curve, dealer.a1, dealer.commitments, index));
  return sum;
}

}  // namespace ectally::proof
