// Tallies with a search bound of the caller's: counts far past 100000 are found exactly, and a
// count at or past the bound is reported as not found, never as a plausible number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ectally.h"
#include "ectally_safe.h"
#include "tests/reference/bn_scalars.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::run_cli;

constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;

// An aggregate whose option sums are m*g for the counts given, with one partial decryption:
// each C1 is g, each C2 is (m + 1)*g made by multiplying g, not by casting ballots, and each
// partial point is -g.
class KnownCounts : public ::testing::Test {
 protected:
  std::string params = testing::take(param(4));

  std::string g_pair() const { return params.substr(0, params.find(' ', params.find(' ') + 1)); }

  std::string aggregate_of(const std::vector<std::uint64_t>& counts) {
    Curve curve;
    const Point g = testing::point_from(curve, g_pair());
    std::string aggregate;
    for (std::uint64_t m : counts) {
      const BnPtr k(BN_new());
      BN_set_word(k.get(), m + 1);
      Point sum;
      reference::multiply(curve, sum, g, k.get());
      aggregate += (aggregate.empty() ? "" : " ") + g_pair() + " " + testing::pair_text(curve, sum);
    }
    return aggregate;
  }

  // The partial decryption -g for every option.
  std::string partials_for(int options) const {
    std::string minus_g = g_pair();
    minus_g.back() = '1';  // param writes g with parity 0
    std::string partials;
    for (int i = 0; i < options; ++i) partials += minus_g + " ";
    return partials;
  }

  std::pair<ectally_status, std::string> tally_with(const std::string& aggregate, int options,
                                                    std::uint64_t bound) {
    char* counts = nullptr;
    ectally_error error;
    const ectally_status status =
        ectally_tally_bounded(params.c_str(), aggregate.c_str(), partials_for(options).c_str(),
                              options, bound, &counts, &error);
    std::string text = counts ? counts : "";
    ectally_free(counts);
    return {status, text};
  }
};

TEST_F(KnownCounts, CountsJustBelowTheBoundAreFoundAndAtItNot) {
  // (A count of 0 is the point at infinity, whose pair cannot stand inside a text.)
  const std::vector<std::uint64_t> found = {2, 1, 99999, 100000, 123456789, k2To32 - 2, k2To32 - 1};
  auto [status, counts] = tally_with(aggregate_of(found), static_cast<int>(found.size()), k2To32);
  EXPECT_EQ(status, ECTALLY_OK);
  EXPECT_EQ(counts, "2 1 99999 100000 123456789 4294967294 4294967295");

  std::tie(status, counts) = tally_with(aggregate_of({k2To32 - 1, k2To32, k2To32 + 1}), 3, k2To32);
  EXPECT_EQ(status, ECTALLY_E_COUNT_NOT_FOUND);
  EXPECT_EQ(counts, "4294967295 4294967296 4294967296");

  // The same counts past 2^32 are found with a larger bound.
  std::tie(status, counts) =
      tally_with(aggregate_of({k2To32, k2To32 + 1, 54321987654}), 3, std::uint64_t{1} << 40);
  EXPECT_EQ(status, ECTALLY_OK);
  EXPECT_EQ(counts, "4294967296 4294967297 54321987654");
}

TEST_F(KnownCounts, TheBoundOf100000IsThePlainTally) {
  const std::string aggregate = aggregate_of({5, 99999, 100000, 250000});
  const auto [status, counts] = tally_with(aggregate, 4, 100000);
  EXPECT_EQ(status, ECTALLY_E_COUNT_NOT_FOUND);
  EXPECT_EQ(counts,
            testing::take(tally(params.c_str(), aggregate.c_str(), partials_for(4).c_str(), 4)));
  EXPECT_EQ(counts, "5 99999 100000 100000");
}

TEST_F(KnownCounts, BoundsOutsideTheRangeAreArgumentErrors) {
  for (const std::uint64_t bound : {std::uint64_t{0}, (std::uint64_t{1} << 40) + 1}) {
    const auto [status, counts] = tally_with("", 1, bound);
    EXPECT_EQ(status, ECTALLY_E_ARGUMENT);
    EXPECT_EQ(counts, "");
  }
}

TEST_F(KnownCounts, TheCommandLineTakesABound) {
  const std::string aggregate = aggregate_of({3000000000, 7});
  auto run = run_cli({"tally", "--bound", "4294967296", params, aggregate, partials_for(2), "2"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "3000000000 7");
  EXPECT_EQ(run.err, "");

  run = run_cli({"tally", "--bound", "1000", params, aggregate, partials_for(2), "2"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1000 7");
  EXPECT_THAT(run.err, ::testing::HasSubstr("no count below 1000 was found for option 1 "));

  for (const std::string bad : {"0", "-5", "12x", "", "1099511627777"}) {
    SCOPED_TRACE(bad);
    run = run_cli({"tally", "--bound", bad, params, aggregate, partials_for(2), "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, ::testing::HasSubstr("search bound"));
  }
}

}  // namespace
}  // namespace ectally
