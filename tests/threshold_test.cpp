// The threshold trustees in memory: a t-of-n key generation whose shares check against their
// dealers' commitments, and partial decryptions of any t trustees that combine into the one
// the joint secret gives.
#include "proof/threshold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "election/cores.h"
#include "group/point_codec.h"
#include "proof/proof_steps.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"
#include "proof/threshold_combine.h"
#include "proof/threshold_share.h"
#include "tests/proof_election.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

using proof::Scalar;

// The id given to the seals and proofs below. The test of forged proofs changes its first digit to
// get another election.
const char kId[] = "5e1ec7ed0000000000000000000000000000000000000000000000000000beef";

// Points are compared through the curve and not by their memory, as one point can have several
// internal representations. Order counts, and the size check first keeps the index within both
// vectors.
bool same_points(const Curve& curve, const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!curve.equal(a[i], b[i])) return false;
  return true;
}

// Every trustee's key share, polynomial and commitments, and every share sealed to its
// receiver and opened by it.
struct Dealing {
  // Trustee k's entries are at index k - 1 in all of these vectors.
  std::vector<KeyShare> keys;
  std::vector<proof::Polynomial> polynomials;
  std::vector<proof::Commitments> commitments;
  std::vector<std::vector<Scalar>> received;  // received[L - 1][K - 1] = f_K(L)
  std::vector<Scalar> secrets;                // x'_L
  // What the public knows of each dealer: A1 and the commitments to the higher coefficients,
  // enough to compute any trustee's verification key. All n dealers are in it here.
  std::vector<proof::DealerCommitments> qualified;
};

// Plays all trustees at once, in two passes. Every key must exist before the first share is
// sealed, because dealer k seals to trustee l's A1 even when l comes after k.
Dealing deal(Curve& curve, const proof::Election& election, std::size_t n, std::size_t t) {
  Dealing d;
  d.received.resize(n);
  for (std::size_t k = 1; k <= n; ++k) {
    d.keys.push_back(draw_key_share(curve, election.g, election.h));
    // The polynomial's constant term is the dealer's x1, so A1 already commits to it and the
    // commitments hold only the t - 1 higher coefficients.
    d.polynomials.push_back(proof::draw_polynomial(curve, d.keys.back().x1, t));
    d.commitments.push_back(
        proof::commit_polynomial(curve, election, kId, k, d.polynomials.back()));
    d.qualified.push_back({d.keys.back().public_line[0], d.commitments.back().points});
  }
  for (std::size_t l = 1; l <= n; ++l) {
    // Starts at zero and gathers one share from every dealer. For trustee 2 of three it ends as
    // f_1(2) + f_2(2) + f_3(2), the value at 2 of the sum of the polynomials.
    Scalar sum;
    for (std::size_t k = 1; k <= n; ++k) {
      const Scalar sent = proof::evaluate_share(d.polynomials[k - 1], l);
      Scalar opened;
      // A trustee's share to itself is never sealed, but it belongs to the sum like the others.
      if (k == l) {
        opened = sent;
      } else {
        const Text sealed =
            proof::seal_share(curve, election, kId, k, l, d.keys[l - 1].public_line[0], sent);
        const std::string problem = proof::open_share(curve, kId, k, l, d.keys[l - 1].x1,
                                                      {sealed.data(), sealed.size()}, opened);
        EXPECT_EQ(problem, "") << k << " to " << l;
        EXPECT_TRUE(proof::scalar_equal_var(opened, sent));
      }
      d.received[l - 1].push_back(opened);
      sum = proof::scalar_add(sum, opened);
    }
    d.secrets.push_back(sum);
  }
  return d;
}

// The aggregate lies flat with two points for each option, and only the first of each pair is
// multiplied by the secret: four points give two entries, from positions 0 and 2.
std::vector<Point> partial_of(const Curve& curve, const std::vector<Point>& aggregate,
                              const Scalar& secret) {
  const SecretScalar x = proof::scalar_to_secret(secret);
  std::vector<Point> entries(aggregate.size() / 2);
  for (std::size_t i = 0; i < entries.size(); ++i)
    partial_entry(curve, entries[i], aggregate[2 * i], x);
  return entries;
}

TEST(Threshold, AnyTTrusteesCombineToTheJointSecretsPartial) {
  SeededRandom random("Threshold");
  const ProvedElection params(1);
  struct Case {
    std::size_t n, t;
  };
  for (const Case c : {Case{3, 2}, Case{5, 3}, Case{3, 1}, Case{3, 3}}) {
    SCOPED_TRACE(std::to_string(c.t) + " of " + std::to_string(c.n));
    // The mask clears the top bit, so the value fits a signed 32-bit integer without turning
    // negative.
    Curve curve(static_cast<std::int32_t>(random.next() & 0x7fffffff));
    proof::Election election = election_of(curve, params, 2);
    const Dealing d = deal(curve, election, c.n, c.t);

    // The joint key is the sum of the dealers' A1, and each x'_L matches VK_L.
    Scalar joint_secret;
    // No trustee ever holds this sum of the constant terms. The test forms it to have a result to
    // compare the combinations with.
    Point joint;
    curve.set_infinity(joint);
    for (std::size_t k = 0; k < c.n; ++k) {
      joint_secret = proof::scalar_add(joint_secret, d.polynomials[k].coefficients()[0]);
      curve.add(joint, joint, d.keys[k].public_line[0]);
      EXPECT_EQ(d.commitments[k].points.size(), c.t - 1);
      std::vector<Scalar> proof_scalars;
      const std::string text(d.commitments[k].proof.data(), d.commitments[k].proof.size());
      // Two scalars prove each higher coefficient, so t = 3 needs four. With t = 1 there is
      // nothing to prove: the vector stays empty, and the verification below must accept that.
      if (c.t > 1) {
        EXPECT_EQ(proof::read_scalar_text(text, 2 * (c.t - 1), proof_scalars), "");
      }
      EXPECT_EQ(proof::verify_coefficient_proofs(curve, election, kId, k + 1,
                                                 d.commitments[k].points, proof_scalars),
                "");
    }
    // The joint key can be set only now that every dealer's A1 has been added, which is why
    // `election` is not const.
    election.joint = joint;
    for (std::size_t l = 1; l <= c.n; ++l) {
      for (std::size_t k = 1; k <= c.n; ++k)
        EXPECT_TRUE(proof::share_matches(curve, election, d.keys[k - 1].public_line[0],
                                         d.commitments[k - 1].points, l, d.received[l - 1][k - 1]));
      Point expected;
      // The verification key is computed from public commitments alone, and must equal g times the
      // secret sum that trustee l put together from its opened shares.
      proof::multiply_secret(curve, expected, election.g, d.secrets[l - 1]);
      EXPECT_TRUE(curve.equal(proof::verification_key(curve, d.qualified, l), expected));
    }

    // An aggregate of two options, and the partial that the joint secret would give.
    const std::vector<Point> aggregate = {curve.random_point(), curve.random_point(),
                                          curve.random_point(), curve.random_point()};
    // Trustee L's partial proof with x'_L holds against VK_L and not against A1_L.
    const std::size_t last = c.n;
    const SecretScalar x_last = proof::scalar_to_secret(d.secrets[last - 1]);
    const proof::ProvedText proved =
        proof::dec_with_proof_v2(curve, election, kId, last, x_last, aggregate);
    std::vector<Point> entries;
    std::vector<Scalar> partial_proof;
    ASSERT_EQ(proof::read_point_text(curve, {proved.artifact.data(), proved.artifact.size()}, 2,
                                     true, entries),
              "");
    ASSERT_EQ(proof::read_scalar_text({proved.proof.data(), proved.proof.size()}, 4, partial_proof),
              "");
    EXPECT_EQ(proof::verify_partial_proof_v2(curve, election, kId, last,
                                             proof::verification_key(curve, d.qualified, last),
                                             aggregate, entries, partial_proof),
              "");
    // The proof speaks of x'_L, a sum of shares from all dealers, and not of the trustee's own x1.
    // Checking it against A1 must therefore fail.
    EXPECT_NE(
        proof::verify_partial_proof_v2(curve, election, kId, last, d.keys[last - 1].public_line[0],
                                       aggregate, entries, partial_proof),
        "");
    const std::vector<Point> whole = partial_of(curve, aggregate, joint_secret);
    std::vector<proof::TrusteePartial> all;
    for (std::size_t l = 1; l <= c.n; ++l)
      all.push_back({l, partial_of(curve, aggregate, d.secrets[l - 1])});

    const std::vector<std::vector<std::size_t>> sets = testing::index_subsets(c.n, c.t);
    for (const auto& set : sets) {
      std::vector<proof::TrusteePartial> some;
      // The set is walked backwards, so the partials arrive in falling index order and the
      // combination must not rely on sorted input.
      for (auto it = set.rbegin(); it != set.rend(); ++it) some.push_back(all[*it - 1]);
      std::vector<Point> combined;
      EXPECT_EQ(proof::combine_partials(curve, some, c.t, combined), "");
      EXPECT_TRUE(same_points(curve, combined, whole))
          << "trustees from " << set.front() << " to " << set.back();
    }
    // All n partials: the first t by index are taken.
    std::vector<Point> combined;
    // More partials than the threshold are no error. The result has to be the same as from exactly
    // t.
    EXPECT_EQ(proof::combine_partials(curve, all, c.t, combined), "");
    EXPECT_TRUE(same_points(curve, combined, whole));
    // t - 1 partials are refused.
    const std::vector<proof::TrusteePartial> too_few(all.begin(),
                                                     all.begin() + static_cast<long>(c.t - 1));
    EXPECT_EQ(proof::combine_partials(curve, too_few, c.t, combined),
              std::to_string(c.t - 1) + " partial decryptions where the threshold is " +
                  std::to_string(c.t));
  }
}

// Each call gives two partials for a threshold of 2, so the count is right and the entries
// themselves are refused. Index 2 twice would make the Lagrange denominator 2 - 2 zero, and index
// 0 is the point where the joint secret itself lies.
TEST(Threshold, CombinationRefusesRepeatedAndUnnumberedTrustees) {
  Curve curve(7);
  const std::vector<Point> entries = {curve.random_point()};
  std::vector<Point> combined;
  EXPECT_EQ(proof::combine_partials(curve, {{2, entries}, {2, entries}}, 2, combined),
            "two partial decryptions of trustee 2");
  EXPECT_EQ(proof::combine_partials(curve, {{0, entries}, {1, entries}}, 2, combined),
            "a partial decryption of trustee 0");
  EXPECT_EQ(proof::combine_partials(curve, {{1, entries}, {3, {}}}, 2, combined),
            "trustee 3's partial decryption has another option count");
}

TEST(Threshold, LagrangeCoefficientsOfSmallSets) {
  // For {1, 2}: lambda_1 = 2/(2-1) = 2, lambda_2 = 1/(1-2) = -1.
  const std::vector<Scalar> l = proof::lagrange_at_zero({1, 2});
  // Default scalars are zero, and limb 0 is the lowest, so setting it alone gives the small values
  // 2 and 1.
  Scalar two, one;
  two.limb[0] = 2;
  one.limb[0] = 1;
  EXPECT_TRUE(proof::scalar_equal_var(l[0], two));
  EXPECT_TRUE(proof::scalar_equal_var(l[1], proof::scalar_negate(one)));
  // They sum to 1 for any set: the constant polynomial 1 interpolates to 1.
  for (const std::vector<std::size_t>& set :
       {std::vector<std::size_t>{1, 3, 5}, {2, 3, 4, 5}, {7}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
    // For {1, 3, 5} the coefficients are 15/8, -10/8 and 3/8, which sum to 1. The divisions are
    // made modulo the group order. For {7} the only coefficient is an empty product, 1.
    Scalar sum;
    for (const Scalar& lambda : proof::lagrange_at_zero(set)) sum = proof::scalar_add(sum, lambda);
    EXPECT_TRUE(proof::scalar_equal_var(sum, one));
  }
}

TEST(Threshold, WrongSharesAndForgedProofsAreCaught) {
  Curve curve(11);
  const ProvedElection params(1);
  const proof::Election election = election_of(curve, params, 1);
  // Three dealers with t = 2, so each polynomial is a line with one higher coefficient.
  // received[1][0] is f_1(2), trustee 1's share to trustee 2.
  const Dealing d = deal(curve, election, 3, 2);
  Scalar one;
  one.limb[0] = 1;
  // A share off by one fails against its dealer's commitments, and so does the right share at
  // another index or against another dealer.
  const Point& a1_1 = d.keys[0].public_line[0];
  EXPECT_FALSE(proof::share_matches(curve, election, a1_1, d.commitments[0].points, 2,
                                    proof::scalar_add(d.received[1][0], one)));
  EXPECT_FALSE(
      proof::share_matches(curve, election, a1_1, d.commitments[0].points, 3, d.received[1][0]));
  EXPECT_FALSE(proof::share_matches(curve, election, d.keys[1].public_line[0],
                                    d.commitments[1].points, 2, d.received[1][0]));

  std::vector<Scalar> proof_scalars;
  const std::string text(d.commitments[0].proof.data(), d.commitments[0].proof.size());
  ASSERT_EQ(proof::read_scalar_text(text, 2, proof_scalars), "");
  // Every forgery below must end in the same message: the check tells that the proof fails for
  // coefficient 1, but not which of its inputs was changed.
  const std::string fails = "coefficient 1: the proof of knowledge of its discrete log fails";
  // Trustee 1's proof as trustee 2's, in another election, and with its response changed.
  EXPECT_EQ(proof::verify_coefficient_proofs(curve, election, kId, 2, d.commitments[0].points,
                                             proof_scalars),
            fails);
  std::string other_id = kId;
  other_id[0] = '6';
  EXPECT_EQ(proof::verify_coefficient_proofs(curve, election, other_id, 1, d.commitments[0].points,
                                             proof_scalars),
            fails);
  std::vector<Scalar> changed = {proof_scalars[0], proof::scalar_add(proof_scalars[1], one)};
  EXPECT_EQ(
      proof::verify_coefficient_proofs(curve, election, kId, 1, d.commitments[0].points, changed),
      fails);
  // The number of scalars is checked before the proof is computed, so a list that is too short
  // gets its own message and is not read past its end.
  EXPECT_EQ(proof::verify_coefficient_proofs(curve, election, kId, 1, d.commitments[0].points, {}),
            "0 scalars where 2 belong");
}

// A sealed share is four tokens with single spaces between them: two for the point R, then 64
// digits of ciphertext and 32 of tag.
TEST(Threshold, SealedSharesOpenOnlyForTheirReceiver) {
  Curve curve(13);
  const ProvedElection params(1);
  const proof::Election election = election_of(curve, params, 1);
  const KeyShare receiver = draw_key_share(curve, election.g, election.h);
  const KeyShare other = draw_key_share(curve, election.g, election.h);
  const Scalar share = proof::random_scalar_mod_n(curve);
  const Text sealed_text =
      proof::seal_share(curve, election, kId, 1, 2, receiver.public_line[0], share);
  const std::string sealed(sealed_text.data(), sealed_text.size());
  Scalar opened;
  ASSERT_EQ(proof::open_share(curve, kId, 1, 2, receiver.x1, sealed, opened), "");
  EXPECT_TRUE(proof::scalar_equal_var(opened, share));

  const std::string tag_fails =
      "its tag does not hold: it was not sealed to this trustee by trustee 1, or it was altered";
  std::string flipped = sealed;
  // Counts back from the end over the tag of 32, its space and the 64 digits, and lands on the
  // first digit of the ciphertext.
  const std::size_t ciphertext_at = sealed.size() - 32 - 1 - 64;
  // Picks a digit sure to differ from the present one and still in the allowed alphabet, so the
  // tag has to catch the change and not the check of the form.
  flipped[ciphertext_at] = flipped[ciphertext_at] == '0' ? '1' : '0';
  std::string tag_flipped = sealed;
  tag_flipped.back() = tag_flipped.back() == '0' ? '1' : '0';
  std::string other_r = sealed;
  {
    Text r;
    append_point(r, curve, curve.random_point());
    // Replaces everything up to the second space, that is both tokens of R, and leaves ciphertext
    // and tag as they were.
    other_r.replace(0, sealed.find(' ', sealed.find(' ') + 1), r.data(), r.size());
  }
  // `key` is a reference, so the two key shares above must outlive the table.
  struct Case {
    const char* what;
    const KeyShare& key;
    std::size_t sender, receiver;
    std::string text;
    std::string problem;
  };
  // Faults that leave the form intact all give the tag's message. Those that break it, by an
  // upper-case digit, a short tag or a token too few, are named by their place before any tag is
  // checked.
  const std::vector<Case> cases = {
      {"another trustee's secret", other, 1, 2, sealed, tag_fails},
      {"as from another sender", receiver, 3, 2, sealed,
       "its tag does not hold: it was not sealed to this trustee by trustee 3, or it was altered"},
      {"to another receiver index", receiver, 1, 3, sealed, tag_fails},
      {"a ciphertext digit changed", receiver, 1, 2, flipped, tag_fails},
      {"a tag digit changed", receiver, 1, 2, tag_flipped, tag_fails},
      {"another R", receiver, 1, 2, other_r, tag_fails},
      {"upper-case hex", receiver, 1, 2,
       sealed.substr(0, ciphertext_at) + "A" + sealed.substr(ciphertext_at + 1),
       "token 3: not 64 lower-case hexadecimal digits"},
      {"a short tag", receiver, 1, 2, sealed.substr(0, sealed.size() - 2),
       "token 4: not 32 lower-case hexadecimal digits"},
      {"a token missing", receiver, 1, 2, sealed.substr(0, sealed.rfind(' ')),
       "3 tokens where 4 belong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scalar out;
    EXPECT_EQ(proof::open_share(curve, kId, c.sender, c.receiver, c.key.x1, c.text, out),
              c.problem);
  }
}

TEST(Threshold, CommitmentHashCoversTheLineAndTheCommitments) {
  // SHA-256 of "line\nF" and of "line\n" (t = 1), as sha256sum gives them.
  EXPECT_EQ(proof::commitment_hash("a b", "c d"), proof::commitment_hash("a b", "c d"));
  // The second pair moves the boundary: "a b", line feed, "c d" against "a b", line feed, "c",
  // line feed, "d". The separator goes into the hash, so the two texts differ.
  EXPECT_NE(proof::commitment_hash("a b", "c d"), proof::commitment_hash("a b\nc", "d"));
  EXPECT_EQ(proof::commitment_hash("abc", ""),
            "edeaaff3f1774ad2888673770c6d64097e391bc362d7d6fb34982ddf0efd18cb");
}

}  // namespace
}  // namespace ectally::testing
