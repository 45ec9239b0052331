#include "proof/proofs_v2.h"

#include "base/library_error.h"
#include "base/memory.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/challenge.h"
#include "proof/digest.h"

namespace ectally::proof {
namespace {

// The key proofs name the parameters alone: Y is the sum of the trustees' A1 and does not
// exist yet when a trustee proves its share.
ChallengeInput key_challenge(const Curve& curve, const char* tag, const Election& election,
                             std::string_view id, std::size_t trustee,
                             const std::vector<Point>& public_line) {
  ChallengeInput input(curve, tag);
  input.word(id).point(election.g).point(election.h).number(trustee);
  input.point(public_line[0]).point(public_line[1]).point(public_line[2]);
  return input;
}

ChallengeInput continued(const Curve& curve, const char* tag, const Text& context) {
  ChallengeInput input(curve, tag);
  input.written(context);
  return input;
}

std::string option_name(std::size_t option) { return "option " + std::to_string(option); }

}  // namespace

ProvedText keygen_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                                std::size_t trustee) {
  // keygen's own draws first, in its order.
  KeyShare share = draw_key_share(curve, election.g, election.h);
  const std::vector<Point>& line = share.public_line;
  ProvedText out;
  out.artifact = key_share_text(curve, share);

  const Scalar x1 = scalar_from_secret(share.x1);
  const Scalar x2 = scalar_from_secret(share.x2);

  const Scalar w = random_scalar_mod_n(curve);
  Point a(curve);
  multiply_secret(curve, a, election.g, w);
  ChallengeInput input = key_challenge(curve, kKeyTagV2, election, id, trustee, line);
  const Scalar c = input.point(a).challenge();
  append_published(out.proof, c);
  append_published(out.proof, scalar_add(w, scalar_mul(c, x1)));

  const Scalar w2 = random_scalar_mod_n(curve);
  Point a2(curve), b2(curve);
  multiply_secret(curve, a2, election.g, w2);
  multiply_secret(curve, b2, election.h, w2);
  ChallengeInput input2 = key_challenge(curve, kKeyExponentsTagV2, election, id, trustee, line);
  const Scalar c2 = input2.point(a2).point(b2).challenge();
  append_published(out.proof, c2);
  append_published(out.proof, scalar_add(w2, scalar_mul(c2, x2)));
  return out;
}

std::string verify_key_proof_v2(const Curve& curve, const Election& election, std::string_view id,
                                std::size_t trustee, const std::vector<Point>& public_line,
                                const std::vector<Scalar>& proof) {
  const Point a = response_minus_challenge(curve, proof[1], election.g, proof[0], public_line[0]);
  ChallengeInput input = key_challenge(curve, kKeyTagV2, election, id, trustee, public_line);
  if (!scalar_equal_var(input.point(a).challenge(), proof[0]))
    return "the proof of knowledge of the discrete log of A1 fails";

  const Point a2 = response_minus_challenge(curve, proof[3], election.g, proof[2], public_line[1]);
  const Point b2 = response_minus_challenge(curve, proof[3], election.h, proof[2], public_line[2]);
  ChallengeInput input2 =
      key_challenge(curve, kKeyExponentsTagV2, election, id, trustee, public_line);
  if (!scalar_equal_var(input2.point(a2).point(b2).challenge(), proof[2]))
    return "the proof that A2 and A3 have one discrete log to g and h fails";
  return "";
}

Text ballot_context_v2(const Curve& curve, const Election& election, std::string_view id) {
  ChallengeInput input(curve, "");
  input.word(id).point(election.g).point(election.h).point(election.joint);
  input.number(election.option_count);
  return input.bytes();
}

Scalar bit_challenge_v2(const Curve& curve, const Text& context, std::string_view ballot_digest,
                        std::size_t option, const Point& c1, const Point& c2, const BitProof& bit) {
  ChallengeInput input = continued(curve, option == 0 ? kSumTagV2 : kOptionTagV2, context);
  input.word(ballot_digest);
  if (option != 0) input.number(option);
  input.point(c1).point(c2).point(bit.a0).point(bit.b0).point(bit.a1).point(bit.b1);
  return input.challenge();
}

Text prove_ballot_v2(Curve& curve, const Election& election, std::string_view id,
                     std::string_view ballot_text, const std::vector<Point>& pairs,
                     const std::vector<Scalar>& randomness,
                     const std::vector<std::uint32_t>& marks) {
  const std::size_t options = election.option_count;
  Text proof;
  reserve_text(proof, (options + 1) * kBitProofTokensV2 * 45, "enc");
  const Text context = ballot_context_v2(curve, election, id);
  const std::string digest = sha256_hex(ballot_text, "enc");
  Scalar sum_r;
  std::uint32_t sum_mark = 0;
  Point sum_c1(curve), sum_c2(curve);
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = continued(curve, kOptionTagV2, context);
    input.word(digest).number(i + 1);
    const BitProof bit = prove_bit(curve, election, std::move(input), pairs[2 * i],
                                   pairs[2 * i + 1], randomness[i], marks[i]);
    append_bit_proof_v2(proof, curve, bit);
    sum_r = scalar_add(sum_r, randomness[i]);
    sum_mark |= marks[i];
    curve.add(sum_c1, sum_c1, pairs[2 * i]);
    curve.add(sum_c2, sum_c2, pairs[2 * i + 1]);
  }
  ChallengeInput input = continued(curve, kSumTagV2, context);
  input.word(digest);
  const BitProof bit =
      prove_bit(curve, election, std::move(input), sum_c1, sum_c2, sum_r, sum_mark);
  append_bit_proof_v2(proof, curve, bit);
  return proof;
}

ProvedText enc_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                             std::int32_t choice) {
  const std::size_t options = election.option_count;
  if (options == 0) throw LibraryError::internal("enc");
  check_memory(memory_for(options, 16 * (kPointFootprint + kMaxPointText + 1)), "enc");

  ProvedText out;
  reserve_text(out.artifact, options * 2 * (kMaxPointText + 1), "enc");

  // enc's own draws and computation first, in its order.
  EncryptedOptions ballot;
  encrypt_options(curve, election.g, election.joint, choice, options, ballot);
  append_points(out.artifact, curve, ballot.pairs);

  std::vector<Scalar> randomness;
  randomness.reserve(options);
  for (const SecretScalar& r : ballot.randomness) randomness.push_back(scalar_from_secret(r));
  out.proof = prove_ballot_v2(curve, election, id, {out.artifact.data(), out.artifact.size()},
                              ballot.pairs, randomness, ballot.marks);
  return out;
}

std::string verify_ballot_proof_v2(const Curve& curve, const Election& election,
                                   std::string_view id, std::string_view ballot_text,
                                   const std::vector<Point>& ballot, std::vector<BitProof>& proof) {
  const std::size_t options = election.option_count;
  const Text context = ballot_context_v2(curve, election, id);
  const std::string digest = sha256_hex(ballot_text, "verify_ballot");
  Point minus_g = election.g;
  curve.negate(minus_g);
  Point sum_c1(curve), sum_c2(curve);
  for (std::size_t i = 0; i <= options; ++i) {
    const bool is_sum = i == options;
    const Point& c1 = is_sum ? sum_c1 : ballot[2 * i];
    const Point& c2 = is_sum ? sum_c2 : ballot[2 * i + 1];
    BitProof& bit = proof[i];
    const Scalar c = bit_challenge_v2(curve, context, digest, is_sum ? 0 : i + 1, c1, c2, bit);
    bit.c1 = scalar_sub(c, bit.c0);
    Point c2_minus_g(curve);
    curve.add(c2_minus_g, c2, minus_g);
    const bool holds =
        curve.equal(bit.a0, response_minus_challenge(curve, bit.s0, election.g, bit.c0, c1)) &&
        curve.equal(bit.b0, response_minus_challenge(curve, bit.s0, election.joint, bit.c0, c2)) &&
        curve.equal(bit.a1, response_minus_challenge(curve, bit.s1, election.g, bit.c1, c1)) &&
        curve.equal(bit.b1,
                    response_minus_challenge(curve, bit.s1, election.joint, bit.c1, c2_minus_g));
    if (!holds) {
      return is_sum ? "the proof that the sum of the options encrypts 0 or 1 fails"
                    : option_name(i + 1) + ": the proof that it encrypts 0 or 1 fails";
    }
    if (is_sum) break;
    curve.add(sum_c1, sum_c1, c1);
    curve.add(sum_c2, sum_c2, c2);
  }
  return "";
}

ProvedText dec_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                             std::size_t trustee, const SecretScalar& secret,
                             const std::vector<Point>& aggregate) {
  const Text context = ballot_context_v2(curve, election, id);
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
    ChallengeInput input = continued(curve, kPartialTagV2, context);
    input.number(trustee).number(i + 1).point(a1).point(aggregate[2 * i]).point(partials[i]);
    const Scalar c = input.point(a).point(b).challenge();
    append_published(out.proof, c);
    append_published(out.proof, scalar_add(w, scalar_mul(c, x1)));
  }
  return out;
}

std::string verify_partial_proof_v2(const Curve& curve, const Election& election,
                                    std::string_view id, std::size_t trustee, const Point& a1,
                                    const std::vector<Point>& aggregate,
                                    const std::vector<Point>& partial,
                                    const std::vector<Scalar>& proof) {
  const Text context = ballot_context_v2(curve, election, id);
  for (std::size_t i = 0; i < election.option_count; ++i) {
    const Scalar& c = proof[2 * i];
    const Scalar& s = proof[2 * i + 1];
    const Point a = response_minus_challenge(curve, s, election.g, c, a1);
    // b = s*C1 - c*(-D) = s*C1 + c*D.
    Point minus_d = partial[i];
    curve.negate(minus_d);
    const Point b = response_minus_challenge(curve, s, aggregate[2 * i], c, minus_d);
    ChallengeInput input = continued(curve, kPartialTagV2, context);
    input.number(trustee).number(i + 1).point(a1).point(aggregate[2 * i]).point(partial[i]);
    if (!scalar_equal_var(input.point(a).point(b).challenge(), c))
      return option_name(i + 1) + ": the proof that the entry uses the secret of A1 fails";
  }
  return "";
}

}  // namespace ectally::proof
