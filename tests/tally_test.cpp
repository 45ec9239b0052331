// The tally: counts found exactly up to the search bound, and the inputs that match nothing.
#include <gtest/gtest.h>

#include "tests/election_fixture.h"
#include "tests/reference/bn_scalars.h"

namespace ectally {
namespace {

using testing::Election;
using testing::pair_at;
using testing::pair_text;
using testing::point_from;
using testing::split_on_space;
using testing::take;

class Tally : public ::testing::Test {
 protected:
  Curve curve;
  std::string params = take(param(0));
  Point g = point_from(curve, pair_at(params, 0));

  std::string multiple_of_g(unsigned m) {
    Point product;
    BnPtr k(BN_new());
    BN_set_word(k.get(), m);
    reference::multiply(curve, product, g, k.get());
    return pair_text(curve, product);
  }
  // An aggregate whose C2 of each option is count*g, with a C1 token that is never read.
  std::string aggregate_of(const std::vector<unsigned>& counts) {
    std::string aggregate;
    for (unsigned m : counts) aggregate += "AAA0 0 " + multiple_of_g(m) + " ";
    return aggregate;
  }
  std::string count(const std::string& aggregate, const std::string& partials, int options) {
    return take(tally(params.c_str(), aggregate.c_str(), partials.c_str(), options));
  }
};

TEST_F(Tally, FindsEveryCountUpToTheBoundAndNoneBeyond) {
  // 317 baby steps, giant steps in blocks of 32: counts on and around each seam.
  const std::vector<unsigned> counts = {1,     2,     316,   317,   318,    10143,  10144, 10145,
                                        20288, 54321, 99998, 99999, 100000, 100001, 123456};
  std::string expected;
  for (unsigned m : counts)
    expected += (expected.empty() ? "" : " ") + std::to_string(m > 99999 ? 100000 : m);
  EXPECT_EQ(count(aggregate_of(counts), "", static_cast<int>(counts.size())), expected);
}

TEST_F(Tally, TheCandidateZeroIsThePointAtInfinity) {
  // C2 = P and a partial point of -P leave the option sum at infinity: count 0.
  const std::string p = multiple_of_g(777);
  Point minus_p = point_from(curve, p);
  curve.negate(minus_p);
  EXPECT_EQ(count("AAA0 0 " + p, pair_text(curve, minus_p) + " ", 1), "0");
}

TEST_F(Tally, OptionCountsOfZeroOrLessGiveTheEmptyText) {
  EXPECT_EQ(count(aggregate_of({3}), "AAA0 0 ", 0), "");
  EXPECT_EQ(count(aggregate_of({3}), "", -5), "");
}

TEST_F(Tally, ReadsOnlyTheFirstNPairsAndOnlyGFromTheParameters) {
  const std::string aggregate = aggregate_of({5, 7});
  EXPECT_EQ(count(aggregate + " AAA/ 1 AAA0 0", "", 2), "5 7");
  const std::string same_g = pair_at(params, 0) + " " + pair_at(take(param(9)), 1);
  EXPECT_EQ(take(tally(same_g.c_str(), aggregate.c_str(), "", 2)), "5 7");
}

TEST_F(Tally, GThatIsNoCurvePointCountsOnlyTheInfinity) {
  // An empty parameter string leaves g at infinity; the empty aggregate then repeats g.
  EXPECT_EQ(take(tally("", "", "", 2)), "0 0");
  EXPECT_EQ(take(tally("", aggregate_of({4}).c_str(), "", 1)), "100000");
}

TEST_F(Tally, ShortAggregateRepeatsTheLastPointRead) {
  // Each option without a pair of its own gets the last point read: here 9*g.
  EXPECT_EQ(count(aggregate_of({9}), "", 3), "9 9 9");
  // An empty aggregate gives g itself to every option.
  EXPECT_EQ(count("", "", 2), "1 1");
}

class TallyOfElection : public ::testing::Test {
 protected:
  Election election{3};
  std::string aggregate = take(addec(election.ballots({1, 2, 2}, 3).c_str(), 3));

  std::string count(const std::string& partials) {
    return take(tally(election.params().c_str(), aggregate.c_str(), partials.c_str(), 3));
  }
};

TEST_F(TallyOfElection, CountsTheChoicesWithEveryTrusteeInAnyOrder) {
  EXPECT_EQ(count(election.partials(aggregate, {0, 1, 2})), "1 2 0");
  EXPECT_EQ(count(election.partials(aggregate, {2, 0, 1})), "1 2 0");
  std::string joined_by_lines;
  for (int t : {1, 2, 0}) joined_by_lines += "\n" + election.partials(aggregate, {t}) + "\n";
  EXPECT_EQ(count(joined_by_lines), "1 2 0");
}

TEST_F(TallyOfElection, AMissingOrRepeatedTrusteeMatchesNothing) {
  EXPECT_EQ(count(election.partials(aggregate, {0, 1})), "100000 100000 100000");
  EXPECT_EQ(count(election.partials(aggregate, {0, 1, 2, 2})), "100000 100000 100000");
  EXPECT_EQ(count(""), "100000 100000 100000");
}

TEST_F(TallyOfElection, AnotherGFindsOnlyTheOptionNobodyChose) {
  const std::string other = take(param(5));
  const std::string partials = election.partials(aggregate, election.everyone());
  EXPECT_EQ(take(tally(other.c_str(), aggregate.c_str(), partials.c_str(), 3)), "100000 100000 0");
}

}  // namespace
}  // namespace ectally
