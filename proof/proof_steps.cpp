#include "proof/proof_steps.h"

#include "group/point_select.h"
#include "group/public_multiply.h"

namespace ectally::proof {

void multiply_secret(const Curve& curve, Point& product, const Point& point, const Scalar& k) {
  const SecretScalar secret = scalar_to_secret(k);
  curve.multiply(product, point, secret);
}

Point response_minus_challenge(const Curve& curve, const Scalar& s, const Point& p, const Scalar& c,
                               const Point& q) {
  const SecretBnPtr s_bn = scalar_to_bn(s);
  const SecretBnPtr minus_c = scalar_to_bn(scalar_negate(c));
  Point out(curve);
  multiply_sum_public(out, p, s_bn.get(), q, minus_c.get());
  return out;
}

void append_published(Text& out, const Scalar& value) {
  declassify(value);
  if (!out.empty()) out += ' ';
  append_scalar(out, value);
}

// The real branch is m's; the other is simulated from a chosen challenge and response. Both
// branches are computed every time, and which is which is chosen under the mask, so nothing
// the choice steers is a branch or an index.
BitProof prove_bit(Curve& curve, const Election& election, ChallengeInput input, const Point& c1,
                   const Point& c2, const Scalar& r, std::uint32_t mask) {
  const Scalar w = random_scalar_mod_n(curve);
  const Scalar simulated_c = random_scalar_mod_n(curve);
  const Scalar simulated_s = random_scalar_mod_n(curve);

  Point real_a(curve), real_b(curve);
  multiply_secret(curve, real_a, election.g, w);
  multiply_secret(curve, real_b, election.joint, w);

  // The simulated branch j' = 1 - m has a = s*g - c*C1 = t*g and b = s*Y - c*(C2 - j'*g) =
  // t*Y - c*(m - j')*g, with t = s - c*r and m - j' = 1 for m = 1, -1 for m = 0: three
  // multiplications instead of four.
  const Scalar t = scalar_sub(simulated_s, scalar_mul(simulated_c, r));
  const Scalar e = scalar_select(mask, scalar_negate(simulated_c), simulated_c);
  Point simulated_a(curve), simulated_b(curve), e_g(curve);
  multiply_secret(curve, simulated_a, election.g, t);
  multiply_secret(curve, simulated_b, election.joint, t);
  multiply_secret(curve, e_g, election.g, e);
  curve.add(simulated_b, simulated_b, e_g);

  // Branch 0 holds the real commitments when m = 0, the simulated ones when m = 1.
  BitProof proof(curve);
  proof.a0 = real_a;
  proof.b0 = real_b;
  proof.a1 = simulated_a;
  proof.b1 = simulated_b;
  select_point(proof.a0, simulated_a, mask);
  select_point(proof.b0, simulated_b, mask);
  select_point(proof.a1, real_a, mask);
  select_point(proof.b1, real_b, mask);

  input.point(c1).point(c2).point(proof.a0).point(proof.b0).point(proof.a1).point(proof.b1);
  const Scalar c = input.challenge();
  const Scalar real_c = scalar_sub(c, simulated_c);
  const Scalar real_s = scalar_add(w, scalar_mul(real_c, r));
  proof.c0 = scalar_select(mask, simulated_c, real_c);
  proof.c1 = scalar_select(mask, real_c, simulated_c);
  proof.s0 = scalar_select(mask, simulated_s, real_s);
  proof.s1 = scalar_select(mask, real_s, simulated_s);
  declassify(proof.c0);
  declassify(proof.c1);
  declassify(proof.s0);
  declassify(proof.s1);
  return proof;
}

}  // namespace ectally::proof
