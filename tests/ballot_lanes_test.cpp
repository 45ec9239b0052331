// A version-1 ballot's check with its commitments made in the eight lanes gives the scalar
// check's answer, word for word: on honest ballots, on every altered scalar of the proof, and on
// ballots whose points meet the lanes' special cases (a point at infinity, C2 = g so that
// C2 - g is the point at infinity, two options with one pair, C1 = C2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proof/proofs.h"
#include "proof/strict_text.h"
#include "tests/proof_election.h"

namespace ectally::testing {
namespace {

struct ReadBallot {
  std::vector<Point> points;
  std::vector<proof::Scalar> scalars;
};

class BallotLanesTest : public ::testing::Test {
 protected:
  static constexpr int kOptions = 4;

  void SetUp() override {
    std::vector<Point> points;
    ASSERT_EQ(proof::read_point_text(curve, proved.params(), 2, false, points), "");
    election.g = points[0];
    election.h = points[1];
    ASSERT_EQ(proof::read_point_text(curve, proved.joint_key(), 3, false, points), "");
    election.joint = points[0];
    election.option_count = kOptions;
  }

  ReadBallot read(const ProvedBallot& ballot) {
    const std::string line = ballot.ballot + " " + ballot.proof;
    std::vector<std::string_view> tokens;
    ReadBallot out;
    EXPECT_EQ(proof::split_tokens(line, false, tokens), "");
    EXPECT_EQ(proof::read_points(curve, tokens, 0, 2 * kOptions, out.points), "");
    EXPECT_EQ(proof::read_scalars(tokens, 4 * kOptions, 4 * (kOptions + 1), out.scalars), "");
    return out;
  }

  // The answer with the lanes, where they run, against the scalar check's.
  void expect_same_answer(const ReadBallot& ballot, const std::string& expected) {
    const proof::BallotBases lanes(curve, election);
    proof::BallotBases scalar = lanes;
    scalar.lanes.clear();
    EXPECT_EQ(proof::verify_ballot_proof(curve, election, scalar, ballot.points, ballot.scalars),
              expected);
    EXPECT_EQ(proof::verify_ballot_proof(curve, election, lanes, ballot.points, ballot.scalars),
              expected);
  }

  Curve curve;
  const ProvedElection proved{1};
  proof::Election election;
};

TEST_F(BallotLanesTest, HonestBallotsAndEveryAlteredScalarGetTheScalarChecksAnswer) {
  for (int choice = 0; choice <= kOptions; ++choice) {
    SCOPED_TRACE("choice " + std::to_string(choice));
    const ReadBallot honest = read(proved.ballot(choice, kOptions));
    expect_same_answer(honest, "");
    for (std::size_t k = 0; k < honest.scalars.size(); ++k) {
      SCOPED_TRACE("scalar " + std::to_string(k + 1) + " plus one");
      ReadBallot altered = honest;
      altered.scalars[k] = field::scalar_add(altered.scalars[k], proof::small_scalar(1));
      const std::size_t option = k / 4 + 1;
      expect_same_answer(altered, option <= kOptions
                                      ? "option " + std::to_string(option) +
                                            ": the proof that it encrypts 0 or 1 fails"
                                      : "the proof that the sum of the options encrypts 0 or 1 "
                                        "fails");
    }
  }
}

TEST_F(BallotLanesTest, PointsAtTheLanesSpecialCasesGetTheScalarChecksAnswer) {
  const ReadBallot honest = read(proved.ballot(2, kOptions));
  Point minus_c1 = honest.points[0];
  curve.negate(minus_c1);
  const struct {
    const char* name;
    std::size_t index;
    Point point;
  } cases[] = {
      {"C1 of option 1 at infinity", 0, Point()},
      {"C2 of option 3 at infinity", 5, Point()},
      {"C2 of option 2 is g", 3, election.g},
      {"C1 of option 4 is its C2", 6, honest.points[7]},
      {"C1 of option 2 is C1 of option 1", 2, honest.points[0]},
      {"C1 of option 2 is -C1 of option 1: the sum's C1 loses both", 2, minus_c1},
  };
  for (const auto& altered_point : cases) {
    SCOPED_TRACE(altered_point.name);
    ReadBallot altered = honest;
    altered.points[altered_point.index] = altered_point.point;
    const proof::BallotBases bases(curve, election);
    proof::BallotBases scalar = bases;
    scalar.lanes.clear();
    const std::string expected =
        proof::verify_ballot_proof(curve, election, scalar, altered.points, altered.scalars);
    EXPECT_NE(expected, "");
    expect_same_answer(altered, expected);
  }
}

}  // namespace
}  // namespace ectally::testing
