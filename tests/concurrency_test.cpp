// Whole elections on eight threads at once, every operation included: calls share nothing.
#include <gtest/gtest.h>

#include <thread>

#include "tests/election_fixture.h"

namespace ectally {
namespace {

TEST(Concurrency, EightWholeElectionsAtOnce) {
  constexpr int kThreads = 8;
  std::vector<std::string> counts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &counts] {
      const testing::Election election(1 + t % 3);
      // Thread t casts t + 1 ballots for option 1, one for option 2 and one that counts nowhere.
      std::vector<int> choices(static_cast<std::size_t>(t + 1), 1);
      choices.push_back(2);
      choices.push_back(0);
      const std::string aggregate = testing::take(addec(election.ballots(choices, 3).c_str(), 3));
      counts[static_cast<std::size_t>(t)] = election.count(aggregate, 3);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(counts[static_cast<std::size_t>(t)], std::to_string(t + 1) + " 1 0")
        << "thread " << t;
}

}  // namespace
}  // namespace ectally
