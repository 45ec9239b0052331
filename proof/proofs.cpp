#include "proof/proofs.h"

#include "base/library_error.h"
#include "base/memory.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "group/point_select.h"
#include "group/public_multiply.h"
#include "group/radix64.h"
#include "proof/challenge.h"

namespace ectally::proof {
namespace {

// The election as the key proofs name it: the parameters alone, since Y is the sum of the
// trustees' A1 and does not exist yet when a trustee proves its share.
ChallengeInput key_challenge(const Curve& curve, const char* tag, const Election& election) {
  ChallengeInput input(curve, tag);
  input.point(election.g).point(election.h);
  return input;
}

// The election as ballot and partial decryption proofs name it: written once per call, since
// every option's challenge repeats it.
Text counted_context(const Curve& curve, const Election& election) {
  ChallengeInput input(curve, "");
  input.point(election.g).point(election.h).point(election.joint).number(election.option_count);
  return input.bytes();
}

ChallengeInput counted_challenge(const Curve& curve, const char* tag, const Text& context) {
  ChallengeInput input(curve, tag);
  input.written(context);
  return input;
}

void multiply_secret(const Curve& curve, Point& product, const Point& point, const Scalar& k) {
  const SecretScalar secret = scalar_to_secret(k);
  curve.multiply(product, point, secret);
}

void multiply_secret(const Curve& curve, Point& product, const BaseTable& base, const Scalar& k) {
  const SecretScalar secret = scalar_to_secret(k);
  curve.multiply(product, base, secret);
}

// s*P - c*Q, on public values.
Point response_minus_challenge(const PublicTable& p, const Scalar& s, const PublicTable& q,
                               const Scalar& c) {
  return sum_of_products_var(p, s, q, scalar_negate(c));
}

void append_published(Text& out, const Scalar& value) {
  declassify(value);
  if (!out.empty()) out += ' ';
  append_scalar(out, value);
}

// The disjunctive proof that (c1, c2) = (r*g, r*Y + m*g) with m in {0, 1}, where `mask` is all
// ones for m = 1 and 0 for m = 0. The real branch is m's; the other is simulated from a chosen
// challenge and response. Both branches are computed every time, and which is which is chosen
// under the mask, so nothing the choice steers is a branch or an index.
void prove_bit(Curve& curve, const SecretBases& bases, ChallengeInput input, const Point& c1,
               const Point& c2, const Scalar& r, std::uint32_t mask, Text& proof) {
  const Scalar w = random_scalar_mod_n(curve);
  const Scalar simulated_c = random_scalar_mod_n(curve);
  const Scalar simulated_s = random_scalar_mod_n(curve);

  Point real_a, real_b;
  multiply_secret(curve, real_a, bases.g, w);
  multiply_secret(curve, real_b, bases.joint, w);

  // The simulated branch j' = 1 - m has a = s*g - c*C1 = t*g and b = s*Y - c*(C2 - j'*g) =
  // t*Y - c*(m - j')*g, with t = s - c*r and m - j' = 1 for m = 1, -1 for m = 0: three
  // multiplications instead of four.
  const Scalar t = scalar_sub(simulated_s, scalar_mul(simulated_c, r));
  const Scalar e = scalar_select(mask, scalar_negate(simulated_c), simulated_c);
  Point simulated_a, simulated_b, e_g;
  multiply_secret(curve, simulated_a, bases.g, t);
  multiply_secret(curve, simulated_b, bases.joint, t);
  multiply_secret(curve, e_g, bases.g, e);
  curve.add(simulated_b, simulated_b, e_g);

  // Branch 0 holds the real commitments when m = 0, the simulated ones when m = 1.
  Point a0 = real_a, b0 = real_b, a1 = simulated_a, b1 = simulated_b;
  select_point(a0, simulated_a, mask);
  select_point(b0, simulated_b, mask);
  select_point(a1, real_a, mask);
  select_point(b1, real_b, mask);

  input.point(c1).point(c2).point(a0).point(b0).point(a1).point(b1);
  const Scalar c = input.challenge();
  const Scalar real_c = scalar_sub(c, simulated_c);
  const Scalar real_s = scalar_add(w, scalar_mul(real_c, r));
  append_published(proof, scalar_select(mask, simulated_c, real_c));
  append_published(proof, scalar_select(mask, real_c, simulated_c));
  append_published(proof, scalar_select(mask, simulated_s, real_s));
  append_published(proof, scalar_select(mask, real_s, simulated_s));
}

bool bit_proof_holds(const Curve& curve, const BallotBases& bases, ChallengeInput input,
                     const Point& c1, const Point& c2, const Scalar* scalars) {
  const Scalar& c0 = scalars[0];
  const Scalar& c1_ = scalars[1];
  const Scalar& s0 = scalars[2];
  const Scalar& s1 = scalars[3];
  Point c2_minus_g;
  curve.add(c2_minus_g, c2, bases.minus_g);
  const std::vector<PublicTable> tables = public_tables_var({&c1, &c2, &c2_minus_g}, 5);
  std::vector<Point> commitments;
  commitments.push_back(response_minus_challenge(bases.g, s0, tables[0], c0));
  commitments.push_back(response_minus_challenge(bases.joint, s0, tables[1], c0));
  commitments.push_back(response_minus_challenge(bases.g, s1, tables[0], c1_));
  commitments.push_back(response_minus_challenge(bases.joint, s1, tables[2], c1_));
  curve.make_affine_var(commitments);  // one shared inversion for the four texts
  input.point(c1).point(c2);
  for (const Point& commitment : commitments) input.point(commitment);
  return scalar_equal_var(scalar_add(c0, c1_), input.challenge());
}

}  // namespace

ProvedText keygen_with_proof(Curve& curve, const Election& election) {
  // keygen's own draws first, in its order.
  const BaseTable g(election.g);
  KeyShare share = draw_key_share(curve, g, election.h);
  const std::vector<Point>& shares = share.public_line;
  ProvedText out;
  out.artifact = key_share_text(curve, share);

  const Scalar x1_mod_n = scalar_from_secret(share.x1);
  const Scalar x2_mod_n = scalar_from_secret(share.x2);

  const Scalar w = random_scalar_mod_n(curve);
  Point a;
  multiply_secret(curve, a, g, w);
  ChallengeInput input = key_challenge(curve, kKeyTag, election);
  input.point(shares[0]).point(shares[1]).point(shares[2]).point(a);
  const Scalar c = input.challenge();
  append_published(out.proof, c);
  append_published(out.proof, scalar_add(w, scalar_mul(c, x1_mod_n)));

  const Scalar w2 = random_scalar_mod_n(curve);
  Point a2, b2;
  multiply_secret(curve, a2, g, w2);
  multiply_secret(curve, b2, election.h, w2);
  ChallengeInput input2 = key_challenge(curve, kKeyExponentsTag, election);
  input2.point(shares[0]).point(shares[1]).point(shares[2]).point(a2).point(b2);
  const Scalar c2 = input2.challenge();
  append_published(out.proof, c2);
  append_published(out.proof, scalar_add(w2, scalar_mul(c2, x2_mod_n)));
  return out;
}

std::string verify_key_proof(const Curve& curve, const Election& election,
                             const std::vector<Point>& public_line,
                             const std::vector<Scalar>& proof) {
  const std::vector<PublicTable> tables = public_tables_var(
      {&election.g, &election.h, &public_line[0], &public_line[1], &public_line[2]}, 5);
  const Point a = response_minus_challenge(tables[0], proof[1], tables[2], proof[0]);
  ChallengeInput input = key_challenge(curve, kKeyTag, election);
  input.point(public_line[0]).point(public_line[1]).point(public_line[2]).point(a);
  if (!scalar_equal_var(input.challenge(), proof[0]))
    return "the proof of knowledge of the discrete log of A1 fails";

  const Point a2 = response_minus_challenge(tables[0], proof[3], tables[3], proof[2]);
  const Point b2 = response_minus_challenge(tables[1], proof[3], tables[4], proof[2]);
  ChallengeInput input2 = key_challenge(curve, kKeyExponentsTag, election);
  input2.point(public_line[0]).point(public_line[1]).point(public_line[2]).point(a2).point(b2);
  if (!scalar_equal_var(input2.challenge(), proof[2]))
    return "the proof that A2 and A3 have one discrete log to g and h fails";
  return "";
}

Text prove_ballot(Curve& curve, const Election& election, const std::vector<Point>& pairs,
                  const std::vector<Scalar>& randomness, const std::vector<std::uint32_t>& marks) {
  return prove_ballot(curve, election, SecretBases(election.g, election.joint), pairs, randomness,
                      marks);
}

Text prove_ballot(Curve& curve, const Election& election, const SecretBases& bases,
                  const std::vector<Point>& pairs, const std::vector<Scalar>& randomness,
                  const std::vector<std::uint32_t>& marks) {
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  Text proof;
  reserve_text(proof, (options + 1) * 4 * 45, "enc");
  Scalar sum_r;
  std::uint32_t sum_mark = 0;
  Point sum_c1, sum_c2;
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = counted_challenge(curve, kOptionTag, context);
    input.number(i + 1);
    prove_bit(curve, bases, input, pairs[2 * i], pairs[2 * i + 1], randomness[i], marks[i], proof);
    sum_r = scalar_add(sum_r, randomness[i]);
    sum_mark |= marks[i];
    curve.add(sum_c1, sum_c1, pairs[2 * i]);
    curve.add(sum_c2, sum_c2, pairs[2 * i + 1]);
  }
  prove_bit(curve, bases, counted_challenge(curve, kSumTag, context), sum_c1, sum_c2, sum_r,
            sum_mark, proof);
  return proof;
}

ProvedText enc_with_proof(Curve& curve, const Election& election, std::int32_t choice) {
  const std::size_t options = election.option_count;
  if (options == 0) throw LibraryError::internal("enc");
  check_memory(memory_for(options, 12 * (kPointFootprint + kMaxPointText + 1)), "enc");

  ProvedText out;
  reserve_text(out.artifact, options * 2 * (kMaxPointText + 1), "enc");

  // enc's own draws and computation first, in its order.
  const SecretBases bases(election.g, election.joint);
  EncryptedOptions ballot;
  encrypt_options(curve, election.g, bases, choice, options, ballot);
  append_points(out.artifact, curve, ballot.pairs);

  std::vector<Scalar> randomness;
  randomness.reserve(options);
  for (const SecretScalar& r : ballot.randomness) randomness.push_back(scalar_from_secret(r));
  out.proof = prove_ballot(curve, election, bases, ballot.pairs, randomness, ballot.marks);
  return out;
}

BallotBases::BallotBases(const Curve& curve, const Election& election) : minus_g(election.g) {
  curve.negate(minus_g);
  std::vector<PublicTable> tables = public_tables_var({&election.g, &election.joint}, 8);
  g = std::move(tables[0]);
  joint = std::move(tables[1]);
}

std::string verify_ballot_proof(const Curve& curve, const Election& election,
                                const std::vector<Point>& ballot,
                                const std::vector<Scalar>& proof) {
  return verify_ballot_proof(curve, election, BallotBases(curve, election), ballot, proof);
}

std::string verify_ballot_proof(const Curve& curve, const Election& election,
                                const BallotBases& bases, const std::vector<Point>& ballot,
                                const std::vector<Scalar>& proof) {
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  Point sum_c1, sum_c2;
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = counted_challenge(curve, kOptionTag, context);
    input.number(i + 1);
    if (!bit_proof_holds(curve, bases, input, ballot[2 * i], ballot[2 * i + 1], &proof[4 * i]))
      return "option " + std::to_string(i + 1) + ": the proof that it encrypts 0 or 1 fails";
    curve.add(sum_c1, sum_c1, ballot[2 * i]);
    curve.add(sum_c2, sum_c2, ballot[2 * i + 1]);
  }
  if (!bit_proof_holds(curve, bases, counted_challenge(curve, kSumTag, context), sum_c1, sum_c2,
                       &proof[4 * options]))
    return "the proof that the sum of the options encrypts 0 or 1 fails";
  return "";
}

ProvedText dec_with_proof(Curve& curve, const Election& election, const SecretScalar& secret,
                          const std::vector<Point>& aggregate) {
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  const Scalar x1 = scalar_from_secret(secret);
  const BaseTable g(election.g);
  Point a1;
  multiply_secret(curve, a1, g, x1);

  // dec's own computation first.
  std::vector<Point> partials(options, Point());
  for (std::size_t i = 0; i < options; ++i)
    partial_entry(curve, partials[i], aggregate[2 * i], secret);
  ProvedText out;
  out.artifact = partial_text(curve, partials);

  for (std::size_t i = 0; i < options; ++i) {
    const Scalar w = random_scalar_mod_n(curve);
    Point a, b;
    multiply_secret(curve, a, g, w);
    multiply_secret(curve, b, aggregate[2 * i], w);
    ChallengeInput input = counted_challenge(curve, kPartialTag, context);
    input.number(i + 1).point(a1).point(aggregate[2 * i]).point(partials[i]).point(a).point(b);
    const Scalar c = input.challenge();
    append_published(out.proof, c);
    append_published(out.proof, scalar_add(w, scalar_mul(c, x1)));
  }
  return out;
}

std::string verify_partial_proof(const Curve& curve, const Election& election, const Point& a1,
                                 const std::vector<Point>& aggregate,
                                 const std::vector<Point>& partial,
                                 const std::vector<Scalar>& proof) {
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  // b = s*C1 - c*(-D) = s*C1 + c*D: the tables of g, A1, and each option's C1 and -D, made
  // with one shared inversion.
  std::vector<Point> minus_d(partial.begin(),
                             partial.begin() + static_cast<std::ptrdiff_t>(options));
  std::vector<const Point*> points = {&election.g, &a1};
  for (std::size_t i = 0; i < options; ++i) {
    curve.negate(minus_d[i]);
    points.push_back(&aggregate[2 * i]);
    points.push_back(&minus_d[i]);
  }
  const std::vector<PublicTable> tables = public_tables_var(points, 5);
  for (std::size_t i = 0; i < options; ++i) {
    const Scalar& c = proof[2 * i];
    const Scalar& s = proof[2 * i + 1];
    const Point a = response_minus_challenge(tables[0], s, tables[1], c);
    const Point b = response_minus_challenge(tables[2 + 2 * i], s, tables[3 + 2 * i], c);
    ChallengeInput input = counted_challenge(curve, kPartialTag, context);
    input.number(i + 1).point(a1).point(aggregate[2 * i]).point(partial[i]).point(a).point(b);
    if (!scalar_equal_var(input.challenge(), c))
      return "option " + std::to_string(i + 1) +
             ": the proof that the entry uses the secret of A1 fails";
  }
  return "";
}

}  // namespace ectally::proof
