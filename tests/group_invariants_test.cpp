// The checking build's invariants above the field: a verifier handed a point that is no
// element of G1 stops, naming itself, before it computes with the point. The strict reader never
// makes such a point, so these tests make one by hand.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "field/fp.h"
#include "field/g1.h"
#include "group/curve.h"
#include "proof/ballot_batch_v2.h"
#include "proof/proof_steps.h"
#include "proof/proofs.h"
#include "proof/proofs_v2.h"
#include "proof/threshold.h"

namespace ectally {
namespace {

#ifdef ECTALLY_VERIFY
// (1, 1) is not on y^2 = x^3 + 2.
Point off_curve() {
  Point point;
  // All three coordinates are the same element, so the affine point is (1, 1): the curve's
  // equation would need 1 = 1 + 2.
  point.set(field::G1{field::kOne, field::kOne, field::kOne}, true);
  return point;
}
#endif

// Each case keeps its verifier call in a closure, so the call first happens inside EXPECT_DEATH,
// in a child process; the parent survives the stop and goes on to the next case.
TEST(GroupInvariants, AVerifierReadingAPointOffTheCurveStopsTheCheckingBuild) {
#ifdef ECTALLY_VERIFY
  Curve curve(1);
  proof::Election election;
  election.g = curve.random_point();
  election.h = curve.random_point();
  election.joint = curve.random_point();
  election.option_count = 1;
  const Point good = curve.random_point();
  // Four zero scalars, which need not form a valid proof: the stop must come before any of them
  // matters.
  const std::vector<proof::Scalar> scalars(4);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* stop;
  };
  // The closures capture by reference, so curve, election, good and scalars must outlive this
  // table.
  const std::vector<Case> cases = {
      {"a key proof's public line",
       [&] {
         (void)proof::verify_key_proof_v2(curve, election, "id", 1, {good, off_curve(), good},
                                          scalars);
       },
       "check_key_share read a point off the curve"},
      {"a partial decryption's aggregate",
       [&] {
         (void)proof::verify_partial_proof(curve, election, good, {off_curve(), good}, {good},
                                           {scalars[0], scalars[1]});
       },
       "check_partial read a point off the curve"},
      {"a version-1 ballot",
       [&] {
         (void)proof::verify_ballot_proof(curve, election, {good, off_curve()}, scalars);
       },
       "verify_ballot_proof read a point off the curve"},
      {"a version-2 bit proof's commitment",
       [&] {
         std::vector<proof::BitProof> bits(2);
         // The bad point sits in the second bit proof, so a check that looked only at the first
         // would miss it.
         bits[1].b1 = off_curve();
         (void)proof::verify_ballot_proof_v2(curve, election, "id", "text", {good, good}, bits);
       },
       "verify_ballot_proof_v2 read a point off the curve"},
      {"a dealer's commitments",
       [&] {
         (void)proof::verify_coefficient_proofs(curve, election, "id", 1, {off_curve()},
                                                {scalars[0], scalars[1]});
       },
       "verify_coefficient_proofs read a point off the curve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The child must die and its stderr must match c.stop, so a crash for another reason fails the
    // case.
    EXPECT_DEATH(c.call(), c.stop);
  }
#else
  GTEST_SKIP() << "the group's invariants are checked only with ECTALLY_VERIFY";
#endif
}

TEST(GroupInvariants, AZeroWeightOfTheBallotBatchStopsTheCheckingBuild) {
#ifdef ECTALLY_VERIFY
  proof::Scalar weight{};
  EXPECT_DEATH(proof::check_batch_weight(weight), "BallotBatchV2::failing drew a zero weight");
  // Any limb set is a weight, the highest too.
  for (std::size_t limb = 0; limb < 4; ++limb) {
    // Clearing the weight each round leaves exactly one limb set: the last round checks {0, 0, 0,
    // 1}.
    weight = proof::Scalar{};
    weight.limb[limb] = 1;
    // Called outside EXPECT_DEATH, so a weight wrongly refused here ends the whole test program.
    proof::check_batch_weight(weight);
  }
#else
  GTEST_SKIP() << "the batch's weights are checked only with ECTALLY_VERIFY";
#endif
}

}  // namespace
}  // namespace ectally
