#include "proof/proofs.h"

#include "base/library_error.h"
#include "base/memory.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "group/public_multiply.h"
#include "group/radix64.h"
#include "proof/challenge.h"
#include "proof/proof_steps.h"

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

// v1's text of a bit proof: "c0 c1 s0 s1".
void prove_bit(Curve& curve, const Election& election, ChallengeInput input, const Point& c1,
               const Point& c2, const Scalar& r, std::uint32_t mask, Text& proof) {
  const BitProof bit = prove_bit(curve, election, std::move(input), c1, c2, r, mask);
  append_published(proof, bit.c0);
  append_published(proof, bit.c1);
  append_published(proof, bit.s0);
  append_published(proof, bit.s1);
}

bool bit_proof_holds(const Curve& curve, const Election& election, ChallengeInput input,
                     const Point& c1, const Point& c2, const Scalar* scalars) {
  const Scalar& c0 = scalars[0];
  const Scalar& c1_ = scalars[1];
  const Scalar& s0 = scalars[2];
  const Scalar& s1 = scalars[3];
  Point minus_g = election.g;
  curve.negate(minus_g);
  Point c2_minus_g(curve);
  curve.add(c2_minus_g, c2, minus_g);
  std::vector<Point> commitments;
  commitments.push_back(response_minus_challenge(curve, s0, election.g, c0, c1));
  commitments.push_back(response_minus_challenge(curve, s0, election.joint, c0, c2));
  commitments.push_back(response_minus_challenge(curve, s1, election.g, c1_, c1));
  commitments.push_back(response_minus_challenge(curve, s1, election.joint, c1_, c2_minus_g));
  curve.make_affine(commitments);  // one shared inversion for the four texts
  input.point(c1).point(c2);
  for (const Point& commitment : commitments) input.point(commitment);
  return scalar_equal_var(scalar_add(c0, c1_), input.challenge());
}

}  // namespace

ProvedText keygen_with_proof(Curve& curve, const Election& election) {
  // keygen's own draws first, in its order.
  KeyShare share = draw_key_share(curve, election.g, election.h);
  const std::vector<Point>& shares = share.public_line;
  ProvedText out;
  out.artifact = key_share_text(curve, share);

  const Scalar x1_mod_n = scalar_from_secret(share.x1);
  const Scalar x2_mod_n = scalar_from_secret(share.x2);

  const Scalar w = random_scalar_mod_n(curve);
  Point a(curve);
  multiply_secret(curve, a, election.g, w);
  ChallengeInput input = key_challenge(curve, kKeyTag, election);
  input.point(shares[0]).point(shares[1]).point(shares[2]).point(a);
  const Scalar c = input.challenge();
  append_published(out.proof, c);
  append_published(out.proof, scalar_add(w, scalar_mul(c, x1_mod_n)));

  const Scalar w2 = random_scalar_mod_n(curve);
  Point a2(curve), b2(curve);
  multiply_secret(curve, a2, election.g, w2);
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
  const Point a = response_minus_challenge(curve, proof[1], election.g, proof[0], public_line[0]);
  ChallengeInput input = key_challenge(curve, kKeyTag, election);
  input.point(public_line[0]).point(public_line[1]).point(public_line[2]).point(a);
  if (!scalar_equal_var(input.challenge(), proof[0]))
    return "the proof of knowledge of the discrete log of A1 fails";

  const Point a2 = response_minus_challenge(curve, proof[3], election.g, proof[2], public_line[1]);
  const Point b2 = response_minus_challenge(curve, proof[3], election.h, proof[2], public_line[2]);
  ChallengeInput input2 = key_challenge(curve, kKeyExponentsTag, election);
  input2.point(public_line[0]).point(public_line[1]).point(public_line[2]).point(a2).point(b2);
  if (!scalar_equal_var(input2.challenge(), proof[2]))
    return "the proof that A2 and A3 have one discrete log to g and h fails";
  return "";
}

Text prove_ballot(Curve& curve, const Election& election, const std::vector<Point>& pairs,
                  const std::vector<Scalar>& randomness, const std::vector<std::uint32_t>& marks) {
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  Text proof;
  reserve_text(proof, (options + 1) * 4 * 45, "enc");
  Scalar sum_r;
  std::uint32_t sum_mark = 0;
  Point sum_c1(curve), sum_c2(curve);
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = counted_challenge(curve, kOptionTag, context);
    input.number(i + 1);
    prove_bit(curve, election, input, pairs[2 * i], pairs[2 * i + 1], randomness[i], marks[i],
              proof);
    sum_r = scalar_add(sum_r, randomness[i]);
    sum_mark |= marks[i];
    curve.add(sum_c1, sum_c1, pairs[2 * i]);
    curve.add(sum_c2, sum_c2, pairs[2 * i + 1]);
  }
  prove_bit(curve, election, counted_challenge(curve, kSumTag, context), sum_c1, sum_c2, sum_r,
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
  EncryptedOptions ballot;
  encrypt_options(curve, election.g, election.joint, choice, options, ballot);
  append_points(out.artifact, curve, ballot.pairs);

  std::vector<Scalar> randomness;
  randomness.reserve(options);
  for (const SecretScalar& r : ballot.randomness) randomness.push_back(scalar_from_secret(r));
  out.proof = prove_ballot(curve, election, ballot.pairs, randomness, ballot.marks);
  return out;
}

std::string verify_ballot_proof(const Curve& curve, const Election& election,
                                const std::vector<Point>& ballot,
                                const std::vector<Scalar>& proof) {
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  Point sum_c1(curve), sum_c2(curve);
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = counted_challenge(curve, kOptionTag, context);
    input.number(i + 1);
    if (!bit_proof_holds(curve, election, input, ballot[2 * i], ballot[2 * i + 1], &proof[4 * i]))
      return "option " + std::to_string(i + 1) + ": the proof that it encrypts 0 or 1 fails";
    curve.add(sum_c1, sum_c1, ballot[2 * i]);
    curve.add(sum_c2, sum_c2, ballot[2 * i + 1]);
  }
  if (!bit_proof_holds(curve, election, counted_challenge(curve, kSumTag, context), sum_c1, sum_c2,
                       &proof[4 * options]))
    return "the proof that the sum of the options encrypts 0 or 1 fails";
  return "";
}

ProvedText dec_with_proof(Curve& curve, const Election& election, const SecretScalar& secret,
                          const std::vector<Point>& aggregate) {
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  const Scalar x1 = scalar_from_secret(secret);
  Point a1(curve);
  multiply_secret(curve, a1, election.g, x1);

  // dec's own computation first.
  std::vector<Point> partials(options, Point(curve));
  for (std::size_t i = 0; i < options; ++i)
    partial_entry(curve, partials[i], aggregate[2 * i], secret);
  ProvedText out;
  out.artifact = partial_text(curve, partials);

  for (std::size_t i = 0; i < options; ++i) {
    const Scalar w = random_scalar_mod_n(curve);
    Point a(curve), b(curve);
    multiply_secret(curve, a, election.g, w);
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
  for (std::size_t i = 0; i < election.option_count; ++i) {
    const Scalar& c = proof[2 * i];
    const Scalar& s = proof[2 * i + 1];
    const Point a = response_minus_challenge(curve, s, election.g, c, a1);
    // b = s*C1 - c*(-D) = s*C1 + c*D.
    Point minus_d = partial[i];
    curve.negate(minus_d);
    const Point b = response_minus_challenge(curve, s, aggregate[2 * i], c, minus_d);
    ChallengeInput input = counted_challenge(curve, kPartialTag, context);
    input.number(i + 1).point(a1).point(aggregate[2 * i]).point(partial[i]).point(a).point(b);
    if (!scalar_equal_var(input.challenge(), c))
      return "option " + std::to_string(i + 1) +
             ": the proof that the entry uses the secret of A1 fails";
  }
  return "";
}

}  // namespace ectally::proof
