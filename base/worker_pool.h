#pragma once
// Worker threads that take jobs from one bounded queue: the pool that aggregation, the record
// verifier's ballots and the strict checks of long texts share. The queue takes a job while it
// holds less than its capacity in weight (bytes, or one a job), and always when it is empty,
// so a reader far ahead of the workers waits instead of holding the whole input. A system that
// refuses a thread, or memory that runs out while one starts, leaves the jobs to the workers
// already started; with none, the caller does the work itself. Threads are joined however the
// pool goes, so no exception ever reaches a joinable std::thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ectally {

template <class Job>
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t capacity) : capacity_(capacity) {}
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() { join(); }

  // Starts up to `count` threads, thread i running work(i); how many started.
  template <class Work>
  std::size_t start(unsigned count, Work work) {
    try {
      threads_.reserve(threads_.size() + count);
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back(work, i);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return threads_.size();
  }
  std::size_t threads() const { return threads_.size(); }

  void set_capacity(std::size_t capacity) {
    const std::lock_guard<std::mutex> lock(mutex_);
    capacity_ = capacity;
  }

  // Queues a job, once the queue has room for it.
  void push(Job job, std::size_t weight = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    taken_.wait(lock, [&] { return weight_ < capacity_ || jobs_.empty(); });
    jobs_.push_back({std::move(job), weight});
    weight_ += weight;
    queued_.notify_one();
  }

  // The oldest job, waiting for one; none once the pool is closed and the queue empty.
  std::optional<Job> pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    queued_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
    return take(lock);
  }
  // The oldest job if there is one, without waiting: for a caller that works alone.
  std::optional<Job> try_pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    return take(lock);
  }

  // No more jobs come: the workers finish the queued ones and end.
  void close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    queued_.notify_all();
  }
  // Closes the pool and waits for every worker; the pool has no threads after it.
  void join() {
    close();
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
    threads_.clear();
  }

 private:
  struct Queued {
    Job job;
    std::size_t weight;
  };

  std::optional<Job> take(std::unique_lock<std::mutex>&) {
    if (jobs_.empty()) return std::nullopt;
    std::optional<Job> job(std::move(jobs_.front().job));
    weight_ -= jobs_.front().weight;
    jobs_.pop_front();
    taken_.notify_all();
    return job;
  }

  std::mutex mutex_;
  std::condition_variable queued_, taken_;
  std::deque<Queued> jobs_;
  std::size_t capacity_;
  std::size_t weight_ = 0;
  bool closed_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ectally
