/*
 * Carries out the proof steps that both versions share: the 0-or-1 proof of one pair, and the
 * making and checking of key share and partial decryption proofs. The caller supplies the start of
 * each challenge, as a ChallengeInput or a callback, and the code here adds the points and hashes.
 * A prover commits to a random nonce w, hashes the commitments into a challenge c, and answers s =
 * w + c*x. A checker rebuilds the commitments from s and c and compares the new hash with c.
 */
#include "proof/proof_steps.h"

#include "election/cores.h"
#include "group/point_select.h"
#include "group/public_multiply.h"
#include "proof/group_invariants.h"

namespace ectally::proof {

void multiply_secret(const Curve& curve, Point& product, const Point& point, const Scalar& k) {
  const SecretScalar secret = scalar_to_secret(k);
  curve.multiply(product, point, secret);
}

void multiply_secret(const Curve& curve, Point& product, const BaseTable& base, const Scalar& k) {
  const SecretScalar secret = scalar_to_secret(k);
  curve.multiply(product, base, secret);
}

// Negating c modulo the group order turns the difference into one sum of two products. For an
// honest response it gives the commitment back: with Q = x*P, x = 2, w = 3 and c = 5, s is 3 + 5*2
// = 13, and 13*P - 5*(2*P) = 3*P = w*P.
Point response_minus_challenge(const PublicTable& p, const Scalar& s, const PublicTable& q,
                               const Scalar& c) {
  return sum_of_products_var(p, s, q, scalar_negate(c));
}

void append_published(Text& out, const Scalar& value) {
  // Declassified first, so that append_scalar already handles a public value.
  declassify(value);
  if (!out.empty()) out += ' ';
  append_scalar(out, value);
}

// The real branch is m's; the other is simulated from a chosen challenge and response. Both
// branches are computed every time, and which is which is chosen under the mask, so nothing
// the choice steers is a branch or an index.
BitProof prove_bit(Curve& curve, const SecretBases& bases, ChallengeInput input, const Point& c1,
                   const Point& c2, const Scalar& r, std::uint32_t mask) {
  // w is the real branch's nonce; the other two are the simulated branch's challenge and response,
  // fixed before any hash. The same w under two challenges would give r away, since s - s' = (c -
  // c')*r.
  const Scalar w = random_scalar_mod_n(curve);
  const Scalar simulated_c = random_scalar_mod_n(curve);
  const Scalar simulated_s = random_scalar_mod_n(curve);

  // The simulated branch j' = 1 - m has a = s*g - c*C1 = t*g and b = s*Y - c*(C2 - j'*g) =
  // t*Y - c*(m - j')*g, with t = s - c*r and m - j' = 1 for m = 1, -1 for m = 0: three
  // multiplications instead of four. The five products by tables are made in one call, side
  // by side where the processor can.
  const Scalar t = scalar_sub(simulated_s, scalar_mul(simulated_c, r));
  // The factor of g in the simulated b, -c*(m - j'): -c for m = 1 and +c for m = 0. Both values
  // are computed and the mask picks one.
  const Scalar e = scalar_select(mask, scalar_negate(simulated_c), simulated_c);
  Point real_a, real_b, simulated_a, simulated_b, e_g;
  const SecretScalar w_secret = scalar_to_secret(w);
  const SecretScalar t_secret = scalar_to_secret(t);
  const SecretScalar e_secret = scalar_to_secret(e);
  Point* const products[] = {&real_a, &real_b, &simulated_a, &simulated_b, &e_g};
  const BaseTable* const tables[] = {&bases.g, &bases.joint, &bases.g, &bases.joint, &bases.g};
  const SecretScalar* const k[] = {&w_secret, &w_secret, &t_secret, &t_secret, &e_secret};
  curve.multiply_many(products, tables, k, 5);
  // Until here simulated_b holds t*Y alone; e*g completes it.
  curve.add(simulated_b, simulated_b, e_g);

  // Branch 0 holds the real commitments when m = 0, the simulated ones when m = 1.
  BitProof proof;
  // The slots start as for m = 0. The four selects then run for either m, and under a mask of all
  // ones they put the simulated pair in slot 0 and the real pair in slot 1.
  proof.a0 = real_a;
  proof.b0 = real_b;
  proof.a1 = simulated_a;
  proof.b1 = simulated_b;
  select_point(proof.a0, simulated_a, mask);
  select_point(proof.b0, simulated_b, mask);
  select_point(proof.a1, real_a, mask);
  select_point(proof.b1, real_b, mask);

  // The verifiers hash the six points in this same order. The commitments must be final by now,
  // because the challenge has to depend on them.
  input.point(c1).point(c2).point(proof.a0).point(proof.b0).point(proof.a1).point(proof.b1);
  const Scalar c = input.challenge();
  // The real branch gets what the simulated one leaves of c: c = 9 and a simulated 4 give 5. The
  // sum c0 + c1 = c is what a verifier relies on, and it keeps a prover from choosing both
  // challenges freely.
  const Scalar real_c = scalar_sub(c, simulated_c);
  const Scalar real_s = scalar_add(w, scalar_mul(real_c, r));
  // The same assignment to slots as for the commitments; a response in the other slot would not
  // match its commitment.
  proof.c0 = scalar_select(mask, simulated_c, real_c);
  proof.c1 = scalar_select(mask, real_c, simulated_c);
  proof.s0 = scalar_select(mask, simulated_s, real_s);
  proof.s1 = scalar_select(mask, real_s, simulated_s);
  // Declassified after the selection, so the slots become public but not which of them was
  // simulated.
  declassify(proof.c0);
  declassify(proof.c1);
  declassify(proof.s0);
  declassify(proof.s1);
  return proof;
}

ProvedText prove_key_share(Curve& curve, const Election& election,
                           const std::function<KeyChallenges(const std::vector<Point>&)>& begin) {
  // keygen's own draws first, in its order.
  const BaseTable g(election.g);
  KeyShare share = draw_key_share(curve, g, election.h);
  // The challenges name A1, A2 and A3, so they can begin once the share is drawn. They may refer
  // to share.public_line, which must therefore live until second() has been called.
  const KeyChallenges challenges = begin(share.public_line);
  ProvedText out;
  out.artifact = key_share_text(curve, share);

  const Scalar x1 = scalar_from_secret(share.x1);
  const Scalar x2 = scalar_from_secret(share.x2);

  // The commitment a is hashed but not published: the checker rebuilds it as s*g - c*A1.
  const Scalar w = random_scalar_mod_n(curve);
  Point a;
  multiply_secret(curve, a, g, w);
  const Scalar c = challenges.first().point(a).challenge();
  append_published(out.proof, c);
  append_published(out.proof, scalar_add(w, scalar_mul(c, x1)));

  // A fresh nonce, used with both g and h, so that a single response answers for A2 and A3
  // together.
  const Scalar w2 = random_scalar_mod_n(curve);
  Point a2, b2;
  multiply_secret(curve, a2, g, w2);
  multiply_secret(curve, b2, election.h, w2);
  const Scalar c2 = challenges.second().point(a2).point(b2).challenge();
  append_published(out.proof, c2);
  append_published(out.proof, scalar_add(w2, scalar_mul(c2, x2)));
  return out;
}

std::string check_key_share(const Election& election, const std::vector<Point>& public_line,
                            const std::vector<Scalar>& proof, const KeyChallenges& begin) {
  // The points are checked before any arithmetic on them. The indexing below needs three points in
  // public_line and four scalars in proof, in the order c, s, c', s'.
  check_in_group(election.g, "check_key_share");
  check_in_group(election.h, "check_key_share");
  check_in_group(public_line, "check_key_share");
  // The tables keep the order of this list: 0 is g, 1 is h, 2 is A1, 3 is A2 and 4 is A3.
  const std::vector<PublicTable> tables = public_tables_var(
      {&election.g, &election.h, &public_line[0], &public_line[1], &public_line[2]}, 5);
  const Point a = response_minus_challenge(tables[0], proof[1], tables[2], proof[0]);
  if (!scalar_equal_var(begin.first().point(a).challenge(), proof[0]))
    return "the proof of knowledge of the discrete log of A1 fails";
  // The same c' and s' serve both bases, which is what ties A2 and A3 to one discrete log.
  const Point a2 = response_minus_challenge(tables[0], proof[3], tables[3], proof[2]);
  const Point b2 = response_minus_challenge(tables[1], proof[3], tables[4], proof[2]);
  if (!scalar_equal_var(begin.second().point(a2).point(b2).challenge(), proof[2]))
    return "the proof that A2 and A3 have one discrete log to g and h fails";
  return "";
}

ProvedText prove_partial(Curve& curve, const Election& election, const SecretScalar& secret,
                         const std::vector<Point>& aggregate, const PartialChallenge& begin) {
  const std::size_t options = election.option_count;
  // A1 is computed here from the secret, so the challenges name the point that belongs to the
  // secret in use.
  const Scalar x1 = scalar_from_secret(secret);
  const BaseTable g(election.g);
  Point a1;
  multiply_secret(curve, a1, g, x1);

  // dec's own computation first.
  std::vector<Point> partials(options, Point());
  // The aggregate alternates C1 and C2, so option i has its C1 at 2*i; C2 plays no part here. This
  // loop stays ahead of the nonces, and its results go into the challenges.
  for (std::size_t i = 0; i < options; ++i)
    partial_entry(curve, partials[i], aggregate[2 * i], secret);
  ProvedText out;
  out.artifact = partial_text(curve, partials);

  for (std::size_t i = 0; i < options; ++i) {
    const Scalar w = random_scalar_mod_n(curve);
    Point a, b;
    multiply_secret(curve, a, g, w);
    multiply_secret(curve, b, aggregate[2 * i], w);
    ChallengeInput input = begin(i + 1);
    input.point(a1).point(aggregate[2 * i]).point(partials[i]).point(a).point(b);
    const Scalar c = input.challenge();
    append_published(out.proof, c);
    append_published(out.proof, scalar_add(w, scalar_mul(c, x1)));
  }
  return out;
}

std::string check_partial(const Curve& curve, const Election& election, const Point& a1,
                          const std::vector<Point>& aggregate, const std::vector<Point>& partial,
                          const std::vector<Scalar>& proof, const PartialChallenge& begin) {
  const std::size_t options = election.option_count;
  check_in_group(election.g, "check_partial");
  check_in_group(a1, "check_partial");
  check_in_group(aggregate, "check_partial");
  check_in_group(partial, "check_partial");
  // b = s*C1 - c*(-D) = s*C1 + c*D: the tables of g, A1, and each option's C1 and -D, made
  // with one shared inversion.
  std::vector<Point> minus_d(partial.begin(),
                             partial.begin() + static_cast<std::ptrdiff_t>(options));
  // These pointers into minus_d stay valid because it has its full length already and is not
  // resized.
  std::vector<const Point*> points = {&election.g, &a1};
  for (std::size_t i = 0; i < options; ++i) {
    curve.negate(minus_d[i]);
    points.push_back(&aggregate[2 * i]);
    points.push_back(&minus_d[i]);
  }
  // Table 0 is g, 1 is A1, and option i has C1 at 2 + 2*i and -D at 3 + 2*i. The second option, i
  // = 1, thus uses tables 4 and 5 with scalars 2 and 3.
  const std::vector<PublicTable> tables = public_tables_var(points, 5);
  for (std::size_t i = 0; i < options; ++i) {
    const Scalar& c = proof[2 * i];
    const Scalar& s = proof[2 * i + 1];
    const Point a = response_minus_challenge(tables[0], s, tables[1], c);
    const Point b = response_minus_challenge(tables[2 + 2 * i], s, tables[3 + 2 * i], c);
    ChallengeInput input = begin(i + 1);
    // The hash takes D as published, not the negated copy, because the prover hashed it that way.
    input.point(a1).point(aggregate[2 * i]).point(partial[i]).point(a).point(b);
    if (!scalar_equal_var(input.challenge(), c))
      return "option " + std::to_string(i + 1) +
             ": the proof that the entry uses the secret of A1 fails";
  }
  return "";
}

}  // namespace ectally::proof
