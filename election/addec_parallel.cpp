// Aggregation on every core. The ballots are cut into runs of whole ballots as they are read,
// worker threads sum the runs, and the sums are added in the order of the runs. A ballot as the
// writers write it reads the same wherever it stands, so the sum of a run is what the one
// reader of the whole text would add for it. Only what the writers never write, a parity that
// is no plain number or a text that ends inside a ballot, makes reads carry something over to
// the reads after them: from the first run holding such a pair, and for the incomplete tail,
// the one sequential reader takes over with everything that followed.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/processors.h"
#include "base/worker_pool.h"
#include "election/ballot_sums.h"
#include "election/cores.h"
#include "election/operations.h"
#include "election/run_cutter.h"
#include "group/group.h"

namespace ectally {
namespace {

// A written ballot takes about 23 bytes a token: a 44-character x and its parity, with spaces.
constexpr std::size_t kBytesPerToken = 23;

constexpr std::int32_t kMostOptionsInParallel = 1024;

// The texts left for the sequential reader, one after the other with a space between them,
// then the rest of the source, then the read error met on it, if there was one.
class RemainderSource final : public ByteSource {
 public:
  RemainderSource(std::deque<std::string> texts, RunCutter& cutter)
      : texts_(std::move(texts)), cutter_(cutter) {}

  std::string_view next_piece() override {
    while (!texts_.empty()) {
      // Runs end where a token ends and the next text starts after the white space that
      // ended it: a space between them keeps their tokens apart. The last text, the tail,
      // goes on straight into the rest of the source. An empty piece would end the input.
      current_ = std::move(texts_.front());
      texts_.pop_front();
      if (!texts_.empty()) current_ += ' ';
      if (!current_.empty()) return current_;
    }
    if (!cutter_.ended()) return cutter_.source().next_piece();
    if (cutter_.read_error()) std::rethrow_exception(cutter_.read_error());
    return {};
  }

 private:
  std::deque<std::string> texts_;
  RunCutter& cutter_;
  std::string current_;
};

// What a worker made of one run.
struct RunSum {
  enum class Kind { kSums, kNotWhole, kError } kind = Kind::kSums;
  std::vector<Point> sums;
  std::exception_ptr error;
};

// Sums a run of `ballots` whole ballots; kNotWhole as soon as a pair is not as the writers
// write it, kError when a token stops the radix-64 reader (or memory runs out) before that.
RunSum sum_run(const Curve& curve, const std::string& text, std::size_t ballots,
               std::size_t options, std::size_t tokens_before) {
  RunSum result;
  try {
    TextSource source(text);
    TokenStream in(source, "ballots", tokens_before);
    PointTokenReader reader(curve);
    result.sums.assign(2 * options, Point());
    // A ballot's pairs are decompressed together, as the sequential reader does.
    std::vector<PointTokenReader::PendingPair> pairs(2 * options);
    std::vector<Point> points(2 * options);
    for (std::size_t ballot = 0; ballot < ballots; ++ballot) {
      for (auto& pair : pairs) {
        if (!reader.read_whole_pending(in, pair)) {
          result.kind = RunSum::Kind::kNotWhole;
          result.sums.clear();
          return result;
        }
      }
      reader.decompress_pending(pairs.data(), pairs.size(), points.data());
      for (std::size_t option = 0; option < options; ++option)
        add_option_pair(curve, result.sums, option, points[2 * option], points[2 * option + 1]);
    }
  } catch (...) {
    result.kind = RunSum::Kind::kError;
    result.error = std::current_exception();
    result.sums.clear();
  }
  return result;
}

// The worker threads and the runs between them and the reader: at most `window` runs are
// read and not yet added, so memory stays bounded however many ballots there are. The pool
// goes on with the workers that started: a system that refuses new threads, or memory that
// runs out while they start, leaves the runs to fewer of them, and with none the calling
// thread sums each run as it takes it. No allocation happens on a worker outside a try: the
// place of each run's sum is made when the run is handed over.
class RunPool {
 public:
  RunPool(const Curve& curve, unsigned threads, std::size_t ballots_per_run, std::size_t options)
      : curve_(curve),
        ballots_per_run_(ballots_per_run),
        options_(options),
        // The window bounds the runs queued, so the queue itself never makes a caller wait.
        workers_(std::numeric_limits<std::size_t>::max()) {
    window_ = workers_.start(threads, [this](unsigned) { work(); }) + 1;
  }
  RunPool(const RunPool&) = delete;
  RunPool& operator=(const RunPool&) = delete;
  ~RunPool() { workers_.join(); }

  // How many runs may be handed over and not yet taken.
  std::size_t window() const { return window_; }

  // Hands a run to the workers. The caller takes runs back before it hands over more than
  // the window holds.
  void submit(std::size_t index, std::shared_ptr<const std::string> text) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (in_flight_ >= window_) throw LibraryError::internal("addec");
    const auto slot = results_.emplace(index, std::nullopt).first;
    try {
      workers_.push({index, std::move(text)});
    } catch (...) {
      results_.erase(slot);
      throw;
    }
    ++in_flight_;
  }

  // The sum of run `index`, once a worker has made it; with no worker, made here.
  RunSum take(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto slot = results_.find(index);
    if (slot == results_.end()) throw LibraryError::internal("addec");
    if (workers_.threads() == 0) {
      const std::optional<Job> job = workers_.try_pop();
      if (!job) throw LibraryError::internal("addec");
      slot->second = sum_of(*job);
    }
    done_.wait(lock, [&] { return slot->second.has_value(); });
    RunSum result = std::move(*slot->second);
    results_.erase(slot);
    --in_flight_;
    return result;
  }

 private:
  struct Job {
    std::size_t index;
    std::shared_ptr<const std::string> text;
  };

  RunSum sum_of(const Job& job) const {
    return sum_run(curve_, *job.text, ballots_per_run_, options_,
                   job.index * ballots_per_run_ * 4 * options_);
  }

  void work() {
    while (const std::optional<Job> job = workers_.pop()) {
      RunSum result = sum_of(*job);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.find(job->index)->second = std::move(result);
      }
      done_.notify_all();
    }
  }

  const Curve& curve_;
  std::size_t ballots_per_run_;
  std::size_t options_;
  std::size_t window_ = 1;
  std::mutex mutex_;  // guards results_ and in_flight_
  std::condition_variable done_;
  std::map<std::size_t, std::optional<RunSum>> results_;
  std::size_t in_flight_ = 0;
  WorkerPool<Job> workers_;  // last: its threads end before what they use goes
};

// The last two tokens of a run, which ends with a token: its last point token pair.
std::string last_pair_of(const std::string& run) {
  const std::size_t space = run.rfind(' ');
  const std::size_t before =
      space == 0 || space == std::string::npos ? std::string::npos : run.rfind(' ', space - 1);
  return run.substr(before == std::string::npos ? 0 : before + 1);
}

}  // namespace

Text addec(ByteSource& ballots, std::int32_t option_count, unsigned threads,
           std::size_t run_bytes) {
  if (threads == 0) threads = available_processors();
  // The runs in memory at once are one more than the threads: a bound on the threads is
  // one on that memory.
  threads = std::min(threads, kMostAddecThreads);
  // Past a thousand options a single ballot is a run, and the runs in flight with their sums
  // would cost more memory than the threads are worth.
  if (threads <= 1 || option_count <= 0 || option_count > kMostOptionsInParallel) {
    TokenStream in(ballots, "ballots");
    return addec(in, option_count);
  }
  const auto options = static_cast<std::size_t>(option_count);
  const std::size_t ballots_per_run =
      std::max<std::size_t>(1, run_bytes / (4 * options * kBytesPerToken));
  RunCutter cutter(ballots, ballots_per_run * 4 * options);

  // A text of less than two runs is read on this thread alone.
  std::optional<std::string> first = cutter.next();
  std::optional<std::string> second = first ? cutter.next() : std::nullopt;
  if (!second) {
    std::deque<std::string> texts;
    if (first) texts.push_back(std::move(*first));
    texts.push_back(cutter.take_tail());
    RemainderSource rest(std::move(texts), cutter);
    TokenStream in(rest, "ballots");
    return addec(in, option_count);
  }

  Curve curve;
  check_memory(memory_for(options, 2 * (kPointFootprint + kMaxPointText + 1)), "addec");
  std::vector<Point> sums(2 * options, Point());
  // Runs read and not yet added, in order, with their texts: from the first run that is not
  // whole on, the sequential reader takes them over.
  std::deque<std::pair<std::size_t, std::shared_ptr<const std::string>>> unmerged;
  std::deque<std::string> remainder;
  std::size_t merged = 0;
  std::string last_pair;  // the last point token pair of the runs added
  std::exception_ptr error;
  {
    RunPool pool(curve, threads, ballots_per_run, options);
    std::size_t next_index = 0;
    auto submit = [&](std::string text) {
      auto shared = std::make_shared<const std::string>(std::move(text));
      unmerged.emplace_back(next_index, shared);
      pool.submit(next_index++, std::move(shared));
    };
    bool stopped = false;
    // Adds the oldest run's sum, or stops where the sequential reader must take over.
    auto merge_oldest = [&] {
      const auto [index, text] = unmerged.front();
      unmerged.pop_front();
      RunSum result = pool.take(index);
      if (result.kind == RunSum::Kind::kSums) {
        add_pairs(curve, sums, result.sums);
        ++merged;
        last_pair = last_pair_of(*text);
        return;
      }
      if (result.kind == RunSum::Kind::kError) error = result.error;
      remainder.push_back(*text);
      stopped = true;
    };
    // The second run, read and not yet handed over: with a window of one run, the first is
    // added before it goes.
    std::optional<std::string> held = std::move(second);
    submit(std::move(*first));
    while (!stopped) {
      while (!stopped && unmerged.size() >= pool.window()) merge_oldest();
      if (stopped) break;
      std::optional<std::string> run = held ? std::exchange(held, std::nullopt) : cutter.next();
      if (!run) break;
      submit(std::move(*run));
    }
    while (!stopped && !unmerged.empty()) merge_oldest();
    // The runs the workers still hold are finished before the pool goes; their texts, and
    // the rest of the input, are the sequential reader's.
    for (const auto& [index, text] : unmerged) {
      pool.take(index);
      remainder.push_back(*text);
    }
    if (held) remainder.push_back(std::move(*held));
  }
  if (error) std::rethrow_exception(error);

  remainder.push_back(cutter.take_tail());
  RemainderSource rest(std::move(remainder), cutter);
  TokenStream in(rest, "ballots", merged * ballots_per_run * 4 * options);
  PointTokenReader reader(curve);
  // A read past the end of the text keeps the token and parity read last, which stand in
  // the last run added: the reader takes them up before it goes on.
  if (!last_pair.empty()) {
    TextSource pair_text(last_pair);
    TokenStream pair(pair_text);
    Point scratch;
    reader.read_point(pair, scratch);
  }
  add_ballot_records(curve, reader, in, sums);

  Text out;
  reserve_text(out, options * 2 * (kMaxPointText + 1), "addec");
  append_points(out, curve, sums);
  return out;
}

}  // namespace ectally
