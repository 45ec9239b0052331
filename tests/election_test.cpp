// Whole elections from parameters to tally, through the exported functions and through the
// command line for the public steps.
#include <gtest/gtest.h>

#include <random>

#include "tests/election_fixture.h"

namespace ectally {
namespace {

using testing::Election;
using testing::run_cli;
using testing::take;

// Votes paired with the tally text they must give, counted in plain integers so that the encrypted
// election has an independent result to match.
struct Voters {
  std::vector<int> choices;
  std::string expected;
};

Voters random_voters(unsigned seed, int voters, int options) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> choice(0, options + 1);  // 0 and n + 1 count nowhere
  Voters result;
  std::vector<int> counts(static_cast<std::size_t>(options), 0);
  for (int v = 0; v < voters; ++v) {
    result.choices.push_back(choice(random));
    const int c = result.choices.back();
    // Choice c counts in slot c - 1. With 4 options, 0 and 5 change no slot but stay in choices,
    // so they are still cast as ballots.
    if (c >= 1 && c <= options) ++counts[static_cast<std::size_t>(c - 1)];
  }
  // The tally is compared as exact text, so counts are joined by single spaces with none at the
  // end: {3, 0, 5} gives "3 0 5".
  for (std::size_t i = 0; i < counts.size(); ++i)
    result.expected += (i ? " " : "") + std::to_string(counts[i]);
  return result;
}

// The parameter is the number of trustees.
class WholeElection : public ::testing::TestWithParam<int> {};

TEST_P(WholeElection, ThroughTheExportedFunctions) {
  // The seed differs from run to run, so the trace reports it on failure; passing it to
  // random_voters repeats the votes.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("voter seed " + std::to_string(seed));
  const Voters voters = random_voters(seed, 40, 4);
  const Election election(GetParam());
  const std::string aggregate = take(addec(election.ballots(voters.choices, 4).c_str(), 4));
  EXPECT_EQ(election.count(aggregate, 4), voters.expected);
}

TEST_P(WholeElection, WithThePublicStepsOnTheCommandLine) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("voter seed " + std::to_string(seed));
  const Voters voters = random_voters(seed, 25, 3);

  const auto params = run_cli({"param", "42"});
  // ASSERT stops the test here because the later steps take this output as their input.
  ASSERT_EQ(params.status, 0);
  std::vector<testing::KeyShare> shares;
  std::string public_lines;
  // Key shares are made in-process, and only their public lines reach the command line.
  for (int t = 0; t < GetParam(); ++t) {
    shares.push_back(testing::split_share(take(keygen(params.out.c_str()))));
    public_lines += shares.back().public_line + "\n";
  }
  const auto joint_key = run_cli({"combpk", params.out, public_lines});
  ASSERT_EQ(joint_key.status, 0);

  std::string ballots;
  for (int choice : voters.choices)
    ballots += take(enc(params.out.c_str(), joint_key.out.c_str(), choice, 3)) + "\n";
  const auto aggregate = run_cli({"addec", ballots, "3"});
  ASSERT_EQ(aggregate.status, 0);

  std::string partials;
  // Secret lines likewise stay in-process; only the partial decryptions are passed on.
  for (const auto& share : shares)
    partials += take(dec(share.secret_line.c_str(), aggregate.out.c_str()));
  const auto counts = run_cli({"tally", params.out, aggregate.out, partials, "3"});
  EXPECT_EQ(counts.status, 0);
  EXPECT_EQ(counts.out, voters.expected);
  EXPECT_EQ(counts.err, "");
}

INSTANTIATE_TEST_SUITE_P(Trustees, WholeElection, ::testing::Values(1, 3));

TEST(Election, AggregatesOfAggregatesCountLikeAllBallotsAtOnce) {
  const Election election(2);
  const std::string first = take(addec(election.ballots({1, 1, 2}, 2).c_str(), 2));
  const std::string second = take(addec(election.ballots({2, 2, 0}, 2).c_str(), 2));
  // Aggregates go back in as if they were ballots: 2 1 from the first and 0 2 from the second,
  // where choice 0 adds nothing, make 2 3.
  const std::string both = take(addec((first + "\n" + second).c_str(), 2));
  EXPECT_EQ(election.count(both, 2), "2 3");
}

}  // namespace
}  // namespace ectally
