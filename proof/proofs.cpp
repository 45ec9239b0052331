/*
 * Makes and checks the version 1 proofs for key shares, ballots and partial decryptions. Prover
 * and verifier build their challenges with the same helpers, so both hash the same items in the
 * same order. Key and partial proofs hand these helpers as callbacks to the shared steps, while a
 * ballot is proved here option by option and then once more for the sum of its pairs. Checking a
 * ballot takes one of two paths, chosen by whether the bases hold lane tables; both rebuild the
 * commitments from the scalars and compare c0 + c1 with the new challenge.
 */
#include "proof/proofs.h"

#include "base/library_error.h"
#include "base/memory.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "group/public_multiply.h"
#include "group/radix64.h"
#include "proof/ballot_lanes.h"
#include "proof/challenge.h"
#include "proof/group_invariants.h"
#include "proof/proof_steps.h"
#include "proof/proved_ballot.h"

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

// The tag comes first and the shared context after it, so options and sum differ by tag even where
// the context is the same. What sets one option apart is added by the caller.
ChallengeInput counted_challenge(const Curve& curve, const char* tag, const Text& context) {
  ChallengeInput input(curve, tag);
  input.written(context);
  return input;
}

// v1's text of a bit proof: "c0 c1 s0 s1".
void prove_bit(Curve& curve, const SecretBases& bases, ChallengeInput input, const Point& c1,
               const Point& c2, const Scalar& r, std::uint32_t mask, Text& proof) {
  // The commitments in `bit` are not written out: the verifier rebuilds them from these four
  // scalars, whose order it relies on.
  const BitProof bit = prove_bit(curve, bases, std::move(input), c1, c2, r, mask);
  append_published(proof, bit.c0);
  append_published(proof, bit.c1);
  append_published(proof, bit.s0);
  append_published(proof, bit.s1);
}

// Whether the challenge of the pair's proof, over C1, C2 and its four commitments, is c0 + c1.
bool challenge_holds(ChallengeInput input, const Point& c1, const Point& c2,
                     const Point* commitments, const Scalar* scalars) {
  // The commitments must come as a0, b0, a1, b1, the order in which the prover hashed them.
  // Neither c0 nor c1 is compared alone, since one of them was chosen freely by the prover; their
  // sum is what the hash fixes.
  input.point(c1).point(c2);
  for (std::size_t k = 0; k < 4; ++k) input.point(commitments[k]);
  return scalar_equal_var(scalar_add(scalars[0], scalars[1]), input.challenge());
}

// Branch 0 claims C2 = r*Y and branch 1 claims C2 - g = r*Y. Each rebuilds a = s*g - c*C1 and b =
// s*Y - c*(its form of C2), so the branches share the table of C1 and differ in the table for b.
// For an honest pair with m = 1, C2 - g is r*Y, and s1*Y - c1*(C2 - g) gives back w*Y.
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
  return challenge_holds(std::move(input), c1, c2, commitments.data(), scalars);
}

}  // namespace

namespace {

// Version 1's key challenges: the tag, g, h, A1, A2, A3.
KeyChallenges key_challenges(const Curve& curve, const Election& election,
                             const std::vector<Point>& line) {
  // The lambda refers to curve, election and line, so these must outlive the KeyChallenges
  // returned. The lambda itself is copied into both closures and may go out of scope.
  const auto begin = [&curve, &election, &line](const char* tag) {
    ChallengeInput input = key_challenge(curve, tag, election);
    input.point(line[0]).point(line[1]).point(line[2]);
    return input;
  };
  return {[begin] { return begin(kKeyTag); }, [begin] { return begin(kKeyExponentsTag); }};
}

// Version 1's partial challenges: the tag, g, h, Y, n, i.
PartialChallenge partial_challenge(const Curve& curve, const Text& context) {
  // Curve and context are held by reference: the caller keeps the context alive for as long as it
  // asks for challenges.
  return [&curve, &context](std::size_t option) {
    ChallengeInput input = counted_challenge(curve, kPartialTag, context);
    input.number(option);
    return input;
  };
}

}  // namespace

ProvedText keygen_with_proof(Curve& curve, const Election& election) {
  // The line is passed through a callback because it does not exist until prove_key_share has
  // drawn the share.
  return prove_key_share(curve, election, [&](const std::vector<Point>& line) {
    return key_challenges(curve, election, line);
  });
}

std::string verify_key_proof(const Curve& curve, const Election& election,
                             const std::vector<Point>& public_line,
                             const std::vector<Scalar>& proof) {
  return check_key_share(election, public_line, proof,
                         key_challenges(curve, election, public_line));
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
  // Four scalars for each option and four for the sum: three options make (3 + 1) * 4 = 16 scalars
  // to reserve for.
  reserve_text(proof, (options + 1) * 4 * 45, "enc");
  // These collect the opening of the summed pair: adding the pairs gives C1 = (sum of r)*g and C2
  // = (sum of r)*Y + (sum of m)*g, so the sum can be proved like a single option.
  Scalar sum_r;
  std::uint32_t sum_mark = 0;
  Point sum_c1, sum_c2;
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = counted_challenge(curve, kOptionTag, context);
    input.number(i + 1);
    prove_bit(curve, bases, input, pairs[2 * i], pairs[2 * i + 1], randomness[i], marks[i], proof);
    sum_r = scalar_add(sum_r, randomness[i]);
    // OR stands in for the sum of the marks, which is right while at most one is set: masks 0, all
    // ones, 0 give all ones, for a sum of 1. With two marks set the mask still says 1 while the
    // pair encrypts 2, and the proof of the sum fails.
    sum_mark |= marks[i];
    curve.add(sum_c1, sum_c1, pairs[2 * i]);
    curve.add(sum_c2, sum_c2, pairs[2 * i + 1]);
  }
  // The sum has its own tag and no option number, so its proof cannot stand in for an option's.
  prove_bit(curve, bases, counted_challenge(curve, kSumTag, context), sum_c1, sum_c2, sum_r,
            sum_mark, proof);
  return proof;
}

ProvedText enc_with_proof(Curve& curve, const Election& election, std::int32_t choice) {
  // The callback proves with the bases, pairs, randomness and masks of the encryption itself, so
  // the tables of g and Y are not made twice.
  return enc_with_ballot_proof(curve, election, choice, 12, [&](const BallotOpening& opened) {
    return prove_ballot(curve, election, opened.bases, opened.pairs, opened.randomness,
                        opened.marks);
  });
}

BallotBases::BallotBases(const Curve& curve, const Election& election, BallotBaseUse use)
    : minus_g(election.g), lanes(lane_bases_var(election)) {
  // minus_g was initialized as a copy of g and is negated in place; adding it to C2 gives the C2 -
  // g of branch 1.
  curve.negate(minus_g);
  // On this return g and joint stay as default-constructed tables. Such bases fit the lane path
  // alone; verify_ballot_proof_v2 reads both tables and needs every_version.
  if (use == BallotBaseUse::version_1 && !lanes.empty()) return;
  std::vector<PublicTable> tables = public_tables_var({&election.g, &election.joint}, 8);
  g = std::move(tables[0]);
  joint = std::move(tables[1]);
}

std::string verify_ballot_proof(const Curve& curve, const Election& election,
                                const std::vector<Point>& ballot,
                                const std::vector<Scalar>& proof) {
  return verify_ballot_proof(curve, election,
                             BallotBases(curve, election, BallotBaseUse::version_1), ballot, proof);
}

namespace {

// Every option's commitments and the sum's in the lanes first, then the challenges in order.
std::string verify_ballot_in_lanes(const Curve& curve, const Election& election,
                                   const BallotBases& bases, const std::vector<Point>& ballot,
                                   const std::vector<Scalar>& proof) {
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  // The extra last slot gathers the sum of the pairs, so that the sum goes through the lanes like
  // one more option.
  std::vector<Point> c1(options + 1), c2(options + 1);
  for (std::size_t i = 0; i < options; ++i) {
    c1[i] = ballot[2 * i];
    c2[i] = ballot[2 * i + 1];
    curve.add(c1[options], c1[options], c1[i]);
    curve.add(c2[options], c2[options], c2[i]);
  }
  // Four commitments come back for each pair, in step with its four scalars. With three options,
  // the second has entries 4 to 7 and the sum 12 to 15 in both arrays.
  const std::vector<Point> commitments = bit_commitments_var(curve, bases, c1, c2, proof.data());
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = counted_challenge(curve, kOptionTag, context);
    input.number(i + 1);
    // The commitments are ready for the whole ballot, but challenges are still compared in option
    // order, so the first failing option is the one reported, as on the path without lanes.
    if (!challenge_holds(input, c1[i], c2[i], &commitments[4 * i], &proof[4 * i]))
      return "option " + std::to_string(i + 1) + ": the proof that it encrypts 0 or 1 fails";
  }
  if (!challenge_holds(counted_challenge(curve, kSumTag, context), c1[options], c2[options],
                       &commitments[4 * options], &proof[4 * options]))
    return "the proof that the sum of the options encrypts 0 or 1 fails";
  return "";
}

}  // namespace

std::string verify_ballot_proof(const Curve& curve, const Election& election,
                                const BallotBases& bases, const std::vector<Point>& ballot,
                                const std::vector<Scalar>& proof) {
  // The group checks stand before the choice of path, so they cover both. The proof must hold 4 *
  // (n + 1) scalars, which the code below indexes without asking for the size.
  check_election_in_group(election, "verify_ballot_proof");
  check_in_group(ballot, "verify_ballot_proof");
  if (!bases.lanes.empty()) return verify_ballot_in_lanes(curve, election, bases, ballot, proof);
  const Text context = counted_context(curve, election);
  const std::size_t options = election.option_count;
  Point sum_c1, sum_c2;
  for (std::size_t i = 0; i < options; ++i) {
    ChallengeInput input = counted_challenge(curve, kOptionTag, context);
    input.number(i + 1);
    if (!bit_proof_holds(curve, bases, input, ballot[2 * i], ballot[2 * i + 1], &proof[4 * i]))
      return "option " + std::to_string(i + 1) + ": the proof that it encrypts 0 or 1 fails";
    // The sums are built here from the ballot's own pairs and not taken from the prover, which
    // ties the last proof to the options just checked.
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
  // Kept in a local because the challenge callback refers to it throughout prove_partial.
  const Text context = counted_context(curve, election);
  return prove_partial(curve, election, secret, aggregate, partial_challenge(curve, context));
}

std::string verify_partial_proof(const Curve& curve, const Election& election, const Point& a1,
                                 const std::vector<Point>& aggregate,
                                 const std::vector<Point>& partial,
                                 const std::vector<Scalar>& proof) {
  // The context must be built from the same g, h, Y and option count as the prover's; a difference
  // in one of them changes every option's challenge.
  const Text context = counted_context(curve, election);
  return check_partial(curve, election, a1, aggregate, partial, proof,
                       partial_challenge(curve, context));
}

}  // namespace ectally::proof
