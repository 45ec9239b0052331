// The one worker pool: jobs are taken oldest first, every job queued before the pool is joined
// is done, and a pool whose threads were not started leaves its jobs to the caller.
#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <vector>

namespace ectally {
namespace {

TEST(WorkerPool, EveryJobQueuedIsDoneOnceBeforeTheJoinReturns) {
  struct Case {
    unsigned threads;
    std::size_t capacity;
  };
  for (const Case c : {Case{1, 1}, Case{1, 8}, Case{4, 2}, Case{8, 1000}}) {
    SCOPED_TRACE("threads " + std::to_string(c.threads) + ", capacity " +
                 std::to_string(c.capacity));
    std::mutex mutex;
    std::vector<int> done;
    WorkerPool<int> pool(c.capacity);
    ASSERT_EQ(pool.start(c.threads,
                         [&](unsigned) {
                           while (const std::optional<int> job = pool.pop()) {
                             const std::lock_guard<std::mutex> lock(mutex);
                             done.push_back(*job);
                           }
                         }),
              c.threads);
    for (int job = 0; job < 500; ++job) pool.push(job, static_cast<std::size_t>(1 + job % 3));
    pool.join();
    EXPECT_EQ(pool.threads(), 0u);
    std::vector<int> expected(500);
    std::iota(expected.begin(), expected.end(), 0);
    // One worker takes them in the order they were queued; several share them out.
    if (c.threads > 1) std::sort(done.begin(), done.end());
    EXPECT_EQ(done, expected);
  }
}

TEST(WorkerPool, WithNoThreadTheCallerTakesTheJobsOldestFirst) {
  WorkerPool<int> pool(1000);
  ASSERT_EQ(pool.start(0, [](unsigned) {}), 0u);
  for (int job = 0; job < 5; ++job) pool.push(job);
  for (int job = 0; job < 5; ++job) EXPECT_EQ(pool.try_pop(), job);
  EXPECT_EQ(pool.try_pop(), std::nullopt);
  pool.close();
  EXPECT_EQ(pool.pop(), std::nullopt);  // closed and empty: no wait
}

}  // namespace
}  // namespace ectally
