/*
 * Makes and checks the version 2 proofs, whose challenges also name the election id, and with it
 * the trustee's number or a digest of the ballot text. Key and partial proofs go through the
 * shared steps with callbacks that begin each challenge. A ballot proof covers the options in
 * order and then the sum of their pairs, with the digest in each challenge. Its verifier takes the
 * commitments from the proof, derives c1 from the recomputed challenge, and tests the branch
 * equations directly, where version 1 rebuilds the commitments and compares hashes.
 */
#include "proof/proofs_v2.h"

#include "base/library_error.h"
#include "base/memory.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/challenge.h"
#include "proof/digest.h"
#include "proof/group_invariants.h"
#include "proof/proved_ballot.h"

namespace ectally::proof {
namespace {

// The key proofs name the parameters alone: Y is the sum of the trustees' A1 and does not
// exist yet when a trustee proves its share.
KeyChallenges key_challenges(const Curve& curve, const Election& election, std::string_view id,
                             std::size_t trustee, const std::vector<Point>& line) {
  // The id is copied as a view and the line, curve and election are held by reference, so the
  // caller's data must outlive the returned challenges. The trustee's number is hashed, so a proof
  // made under one number does not verify under another.
  const auto begin = [&curve, &election, id, trustee, &line](const char* tag) {
    ChallengeInput input(curve, tag);
    input.word(id).point(election.g).point(election.h).number(trustee);
    input.point(line[0]).point(line[1]).point(line[2]);
    return input;
  };
  return {[begin] { return begin(kKeyTagV2); }, [begin] { return begin(kKeyExponentsTagV2); }};
}

// Begins a challenge with its tag and then the context that is written once per call; what differs
// between options or trustees follows after it.
ChallengeInput continued(const Curve& curve, const char* tag, const Text& context) {
  ChallengeInput input(curve, tag);
  input.written(context);
  return input;
}

std::string option_name(std::size_t option) { return "option " + std::to_string(option); }

// Version 2's partial challenges: the tag, id, g, h, Y, n, K, i.
PartialChallenge partial_challenge(const Curve& curve, const Text& context, std::size_t trustee) {
  // The context is held by reference and must outlive the callback, while the trustee's number is
  // copied.
  return [&curve, &context, trustee](std::size_t option) {
    ChallengeInput input = continued(curve, kPartialTagV2, context);
    input.number(trustee).number(option);
    return input;
  };
}

}  // namespace

ProvedText keygen_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                                std::size_t trustee) {
  // The callback gets the line from prove_key_share after the draw, since the challenges must name
  // the new A1, A2 and A3.
  return prove_key_share(curve, election, [&](const std::vector<Point>& line) {
    return key_challenges(curve, election, id, trustee, line);
  });
}

std::string verify_key_proof_v2(const Curve& curve, const Election& election, std::string_view id,
                                std::size_t trustee, const std::vector<Point>& public_line,
                                const std::vector<Scalar>& proof) {
  // Here the line is known from the start, so the challenges are built at once. The id and trustee
  // must be those the prover used, or both comparisons fail.
  return check_key_share(election, public_line, proof,
                         key_challenges(curve, election, id, trustee, public_line));
}

// Serves the partial decryption proofs as well as the ballots, so a change in its items or their
// order changes the challenges of both.
Text ballot_context_v2(const Curve& curve, const Election& election, std::string_view id) {
  ChallengeInput input(curve, "");
  input.word(id).point(election.g).point(election.h).point(election.joint);
  input.number(election.option_count);
  return input.bytes();
}

// Option 0 stands for the sum, which has its own tag and no number; real options count from 1. The
// order of items must stay that of prove_ballot_v2 and prove_bit together: context, digest,
// number, C1, C2, then the commitments.
Scalar bit_challenge_v2(const Curve& curve, const Text& context, std::string_view ballot_digest,
                        std::size_t option, const Point& c1, const Point& c2, const BitProof& bit) {
  ChallengeInput input = continued(curve, option == 0 ? kSumTagV2 : kOptionTagV2, context);
  input.word(ballot_digest);
  if (option != 0) input.number(option);
  input.point(c1).point(c2).point(bit.a0).point(bit.b0).point(bit.a1).point(bit.b1);
  return input.challenge();
}

// The same challenge from points already written as text. It agrees with the overload above when
// the two texts are exactly what the six points would write there, so a different spelling of a
// point gives another challenge.
Scalar bit_challenge_v2(const Curve& curve, const Text& context, std::string_view ballot_digest,
                        std::size_t option, std::string_view pair_text,
                        std::string_view commitments_text) {
  ChallengeInput input = continued(curve, option == 0 ? kSumTagV2 : kOptionTagV2, context);
  input.word(ballot_digest);
  if (option != 0) input.number(option);
  input.word(pair_text).word(commitments_text);
  return input.challenge();
}

Text prove_ballot_v2(Curve& curve, const Election& election, std::string_view id,
                     std::string_view ballot_text, const std::vector<Point>& pairs,
                     const std::vector<Scalar>& randomness,
                     const std::vector<std::uint32_t>& marks) {
  return prove_ballot_v2(curve, election, SecretBases(election.g, election.joint), id, ballot_text,
                         pairs, randomness, marks);
}

Text prove_ballot_v2(Curve& curve, const Election& election, const SecretBases& bases,
                     std::string_view id, std::string_view ballot_text,
                     const std::vector<Point>& pairs, const std::vector<Scalar>& randomness,
                     const std::vector<std::uint32_t>& marks) {
  const std::size_t options = election.option_count;
  Text proof;
  // One bit proof for each option and one for the sum, hence options + 1.
  reserve_text(proof, (options + 1) * kBitProofTokensV2 * 45, "enc");
  const Text context = ballot_context_v2(curve, election, id);
  // Hashed once and repeated in each challenge, so changing one byte of the ballot text changes
  // the challenges of all options and of the sum.
  const std::string digest = sha256_hex(ballot_text, "enc");
  Scalar sum_r;
  std::uint32_t sum_mark = 0;
  Point sum_c1, sum_c2;
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = continued(curve, kOptionTagV2, context);
    // Digest before number, as bit_challenge_v2 has it; prove_bit then adds the pair and its
    // commitments.
    input.word(digest).number(i + 1);
    const BitProof bit = prove_bit(curve, bases, std::move(input), pairs[2 * i], pairs[2 * i + 1],
                                   randomness[i], marks[i]);
    append_bit_proof_v2(proof, curve, bit);
    // Randomness, marks and pairs are summed side by side, so that sum_r opens the summed pair.
    // The OR equals the sum of the marks while at most one is set; with two set the sum is 2 and
    // its proof fails.
    sum_r = scalar_add(sum_r, randomness[i]);
    sum_mark |= marks[i];
    curve.add(sum_c1, sum_c1, pairs[2 * i]);
    curve.add(sum_c2, sum_c2, pairs[2 * i + 1]);
  }
  // No number is added here, which matches option 0 in bit_challenge_v2.
  ChallengeInput input = continued(curve, kSumTagV2, context);
  input.word(digest);
  const BitProof bit = prove_bit(curve, bases, std::move(input), sum_c1, sum_c2, sum_r, sum_mark);
  append_bit_proof_v2(proof, curve, bit);
  return proof;
}

ProvedText enc_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                             std::int32_t choice) {
  // The ballot text handed over by the encryption is what gets hashed, so the verifier must be
  // given the same bytes.
  return enc_with_ballot_proof(curve, election, choice, 16, [&](const BallotOpening& opened) {
    return prove_ballot_v2(curve, election, opened.bases, id, opened.ballot_text, opened.pairs,
                           opened.randomness, opened.marks);
  });
}

std::string verify_ballot_proof_v2(const Curve& curve, const Election& election,
                                   std::string_view id, std::string_view ballot_text,
                                   const std::vector<Point>& ballot, std::vector<BitProof>& proof) {
  // Built with the default use, which fills the tables of g and Y even where the lanes run; the
  // check below reads those tables and not the lanes.
  return verify_ballot_proof_v2(curve, election, BallotBases(curve, election), id, ballot_text,
                                ballot, proof);
}

std::string verify_ballot_proof_v2(const Curve& curve, const Election& election,
                                   const BallotBases& bases, std::string_view id,
                                   std::string_view ballot_text, const std::vector<Point>& ballot,
                                   std::vector<BitProof>& proof) {
  // The commitments in the proof come from the prover like the ballot's points, so they too are
  // checked before any arithmetic. `proof` must hold options + 1 entries.
  check_election_in_group(election, "verify_ballot_proof_v2");
  check_in_group(ballot, "verify_ballot_proof_v2");
  check_in_group(proof, "verify_ballot_proof_v2");
  const std::size_t options = election.option_count;
  const Text context = ballot_context_v2(curve, election, id);
  const std::string digest = sha256_hex(ballot_text, "verify_ballot");
  Point sum_c1, sum_c2;
  // The pass with i == options handles the sum. With three options, i = 0, 1, 2 check options 1,
  // 2, 3, and i = 3 checks the sum under option number 0.
  for (std::size_t i = 0; i <= options; ++i) {
    const bool is_sum = i == options;
    const Point& c1 = is_sum ? sum_c1 : ballot[2 * i];
    const Point& c2 = is_sum ? sum_c2 : ballot[2 * i + 1];
    BitProof& bit = proof[i];
    const Scalar c = bit_challenge_v2(curve, context, digest, is_sum ? 0 : i + 1, c1, c2, bit);
    // c1 is derived and written back into the caller's proof, overwriting what was there. With a
    // challenge of 9 and c0 = 4 it becomes 5, so c0 + c1 = c holds by construction and the four
    // equations below are what remains to test.
    bit.c1 = scalar_sub(c, bit.c0);
    Point c2_minus_g;
    curve.add(c2_minus_g, c2, bases.minus_g);
    const std::vector<PublicTable> tables = public_tables_var({&c1, &c2, &c2_minus_g}, 5);
    // Branch 0 is tested against C2 and branch 1 against C2 - g, both with the same C1. The &&
    // stops at the first equation that fails, which is acceptable because these values are public.
    const bool holds =
        curve.equal(bit.a0, response_minus_challenge(bases.g, bit.s0, tables[0], bit.c0)) &&
        curve.equal(bit.b0, response_minus_challenge(bases.joint, bit.s0, tables[1], bit.c0)) &&
        curve.equal(bit.a1, response_minus_challenge(bases.g, bit.s1, tables[0], bit.c1)) &&
        curve.equal(bit.b1, response_minus_challenge(bases.joint, bit.s1, tables[2], bit.c1));
    if (!holds) {
      return is_sum ? "the proof that the sum of the options encrypts 0 or 1 fails"
                    : option_name(i + 1) + ": the proof that it encrypts 0 or 1 fails";
    }
    // On this pass c1 and c2 refer to the sums themselves, so the additions below must not run.
    if (is_sum) break;
    curve.add(sum_c1, sum_c1, c1);
    curve.add(sum_c2, sum_c2, c2);
  }
  return "";
}

ProvedText dec_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                             std::size_t trustee, const SecretScalar& secret,
                             const std::vector<Point>& aggregate) {
  // A local that lives through prove_partial, since the callback refers to it. The trustee's
  // number is not part of it and is added by partial_challenge ahead of the option's.
  const Text context = ballot_context_v2(curve, election, id);
  return prove_partial(curve, election, secret, aggregate,
                       partial_challenge(curve, context, trustee));
}

std::string verify_partial_proof_v2(const Curve& curve, const Election& election,
                                    std::string_view id, std::size_t trustee, const Point& a1,
                                    const std::vector<Point>& aggregate,
                                    const std::vector<Point>& partial,
                                    const std::vector<Scalar>& proof) {
  // Rebuilt from the verifier's own id and election; an entry proved for another election or
  // trustee number therefore gets a different challenge and fails.
  const Text context = ballot_context_v2(curve, election, id);
  return check_partial(curve, election, a1, aggregate, partial, proof,
                       partial_challenge(curve, context, trustee));
}

}  // namespace ectally::proof
