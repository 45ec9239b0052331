#include "record/record_ballots.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "base/library_error.h"
#include "base/worker_pool.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "proof/ballot_batch_v2.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/digest.h"
#include "proof/group_invariants.h"
#include "proof/proofs.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"
#include "record/layout.h"
#include "record/record_files.h"

namespace ectally::record {

using proof::read_point_text;
using proof::read_points;
using proof::read_scalars;
using proof::Scalar;
using proof::sha256;
using proof::Sha256Digest;
using proof::split_tokens;
using proof::verify_ballot_proof;

namespace {

BallotPrint print_of(const Sha256Digest& digest) {
  BallotPrint print{};
  std::memcpy(print.data(), digest.data(), print.size());
  return print;
}

}  // namespace

BallotPrint ballot_print(std::string_view ballot_text) {
  return print_of(sha256(ballot_text, "verify"));
}

namespace {

constexpr std::size_t kLinesPerBatch = 64;
// A batch is handed over once it holds this much, and the queue takes more only while it
// holds less than this much per thread: long lines cannot pile up in memory.
constexpr std::size_t kBatchBytes = 256 * 1024;
// Version 2's batches are checked as one multi-scalar multiplication each, which costs less
// per term the more terms it has: larger batches, still a few MiB per thread.
constexpr std::size_t kLinesPerBatchV2 = 256;
constexpr std::size_t kBatchBytesV2 = 1024 * 1024;
constexpr std::size_t kQueueBytesPerThread = 1024 * 1024;

struct Batch {
  std::size_t first_line = 0;
  std::size_t bytes = 0;
  std::vector<std::string> lines;
  std::vector<char> too_long;  // per line: longer than any ballot with its proof (then empty)
};

// The lines of the ballots file, each cut at the longest that a ballot with its proof can be:
// a hostile file of one endless line is read in constant memory too.
class LineReader {
 public:
  LineReader(int fd, std::size_t longest) : fd_(fd), longest_(longest) {}

  // The next line, without its line feed; false at the end of the file or on a read error.
  bool next(std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    bool any = false;
    while (true) {
      if (at_ == size_) {
        const long got = read_some(fd_, buffer_, sizeof buffer_);
        if (got < 0) {
          error_ = errno;
          return false;
        }
        size_ = static_cast<std::size_t>(got);
        at_ = 0;
        if (size_ == 0) return any;
      }
      any = true;
      const char* start = buffer_ + at_;
      const auto* end = static_cast<const char*>(std::memchr(start, '\n', size_ - at_));
      const std::size_t piece = end ? static_cast<std::size_t>(end - start) : size_ - at_;
      if (!too_long) {
        const std::size_t room = longest_ - line.size();
        if (piece > room) {
          too_long = true;
          std::string().swap(line);
        } else {
          line.append(start, piece);
        }
      }
      at_ += piece + (end ? 1 : 0);
      if (end) return true;
    }
  }
  int error() const { return error_; }

 private:
  int fd_;
  std::size_t longest_;
  char buffer_[64 * 1024];
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  int error_ = 0;
};

using Fingerprint = LinePrint;

struct WorkerResult {
  std::size_t ballots = 0;
  FirstFault unreadable;
  FirstFault failing;
  std::vector<Fingerprint> fingerprints;
  std::vector<Point> sums;   // the aggregate of the ballots this worker verified
  std::exception_ptr error;  // what stopped the worker (memory, mostly)
  // When kept (an intake's verdict on each line): the lines that cannot be read or fail.
  bool keep_rejected = false;
  std::vector<std::size_t> rejected;
};

std::vector<Point> points_of(const Curve& curve, const std::string& text, std::size_t count) {
  std::vector<Point> points;
  // The texts were read and checked before the ballots are.
  if (!read_point_text(curve, text, count, false, points).empty())
    throw LibraryError::internal("verify");
  proof::check_in_group(points, "the ballot verifier's election");
  return points;
}

// Verifies ballots one batch after the other, on one thread, and adds up their pairs.
class BallotVerifier {
 public:
  BallotVerifier(const ElectionTexts& texts, WorkerResult& result, std::atomic<std::size_t>& done)
      : options_(texts.option_count),
        ballot_tokens_(RecordVersion::ballot_tokens(options_)),
        version_(*texts.version),
        proof_tokens_(version_.ballot_proof_tokens(options_)),
        election_id_(texts.election_id),
        result_(result),
        done_(done) {
    const auto g_h = points_of(curve_, texts.params, 2);
    election_.g = g_h[0];
    election_.h = g_h[1];
    election_.joint = points_of(curve_, texts.joint_key, 3)[0];
    election_.option_count = options_;
    bases_.emplace(curve_, election_);
    sums_.assign(2 * options_, Point());
    if (version_.batched_ballots()) batch_.emplace(curve_, election_, election_id_);
  }

  void verify(const Batch& batch) {
    if (batch_) {
      batch_->clear();
      batched_lines_.clear();
      batch_first_line_ = batch.first_line;
    }
    for (std::size_t k = 0; k < batch.lines.size(); ++k) {
      verify_line(batch.lines[k], batch.too_long[k] != 0, batch.first_line + k);
      if (!batch_) done_.fetch_add(1, std::memory_order_relaxed);
    }
    if (!batch_) return;
    // Only the ballots whose equations fail are verified again one by one, for the report
    // that names what fails in each.
    for (const std::size_t at : batch_->failing()) {
      const std::size_t k = batched_lines_[at];
      const std::string failure = verify_single(batch.lines[k]);
      if (!failure.empty()) note(result_.failing, batch.first_line + k, failure);
    }
    done_.fetch_add(batch.lines.size(), std::memory_order_relaxed);
  }

  void finish() { result_.sums = std::move(sums_); }

 private:
  static std::string where(std::size_t number) {
    return std::string(kBallotsFile) + " line " + std::to_string(number) + ": ";
  }
  void note(FirstFault& fault, std::size_t number, const std::string& what) {
    fault.note(number, where(number) + what);
    if (result_.keep_rejected) result_.rejected.push_back(number);
  }

  // The tokens, points and proof of a line, or what keeps it from being read.
  std::string read_line(const std::string& line, bool too_long) {
    std::string problem;
    if (too_long) {
      problem = "longer than any ballot of " + std::to_string(options_) + " options with its proof";
    } else if (!line.empty() && line.back() == '\r') {
      problem = "ends with CR, a Windows line ending";
    } else {
      problem = split_tokens(line, false, tokens_);
    }
    if (problem.empty() && tokens_.size() != ballot_tokens_ + proof_tokens_) {
      problem = std::to_string(tokens_.size()) + " tokens where " +
                std::to_string(ballot_tokens_ + proof_tokens_) +
                " belong (the ballot's, then its proof's)";
    }
    if (problem.empty()) problem = read_points(curve_, tokens_, 0, 2 * options_, points_);
    if (problem.empty()) {
      problem = version_.batched_ballots()
                    ? proof::read_ballot_proof_v2(curve_, tokens_, ballot_tokens_, options_, bits_)
                    : read_scalars(tokens_, ballot_tokens_, proof_tokens_, scalars_);
    }
    return problem;
  }

  // The ballot's text, which its version-2 proof names: the line up to its last ciphertext
  // token.
  std::string_view ballot_text(const std::string& line) const {
    const std::string_view& last = tokens_[ballot_tokens_ - 1];
    return {line.data(), static_cast<std::size_t>(last.data() + last.size() - line.data())};
  }

  // The line's proof verified alone: "" or what fails.
  std::string verify_single(const std::string& line) {
    if (!read_line(line, false).empty()) throw LibraryError::internal("verify");
    return version_.batched_ballots()
               ? proof::verify_ballot_proof_v2(curve_, election_, *bases_, election_id_,
                                               ballot_text(line), points_, bits_)
               : verify_ballot_proof(curve_, election_, *bases_, points_, scalars_);
  }

  void verify_line(const std::string& line, bool too_long, std::size_t number) {
    ++result_.ballots;
    const std::string problem = read_line(line, too_long);
    if (!problem.empty()) {
      note(result_.unreadable, number, problem);
      return;
    }
    // The batch and the sums take the points as read; the checking build holds them to G1.
    proof::check_in_group(points_, "the ballot verifier's reading");
    // A batched ballot's digest, which its challenges hash, makes its print too.
    std::optional<Sha256Digest> digest;
    if (batch_) {
      proof::check_in_group(bits_, "the ballot verifier's batch");
      digest = batch_->add(ballot_text(line), tokens_, points_, bits_);
      batched_lines_.push_back(number - batch_first_line_);
    } else {
      const std::string failure =
          verify_ballot_proof(curve_, election_, *bases_, points_, scalars_);
      if (!failure.empty()) note(result_.failing, number, failure);
    }
    // An intake wants each line's verdict only: the sums and prints are the record's.
    if (result_.keep_rejected) return;
    add_pairs(curve_, sums_, points_);

    Fingerprint print{};
    print.digest = digest ? print_of(*digest) : ballot_print(ballot_text(line));
    print.line = number;
    result_.fingerprints.push_back(print);
  }

  Curve curve_{Seeding::at_first_draw};
  proof::Election election_;
  std::optional<proof::BallotBases> bases_;  // once g and Y are read
  std::size_t options_;
  std::size_t ballot_tokens_;
  const RecordVersion& version_;
  std::size_t proof_tokens_;
  std::string election_id_;
  WorkerResult& result_;
  std::atomic<std::size_t>& done_;
  std::vector<Point> sums_;
  std::vector<std::string_view> tokens_;
  std::vector<Point> points_;
  std::vector<Scalar> scalars_;
  std::vector<proof::BitProof> bits_;
  // Version 2's ballots are checked a whole batch of lines at once.
  std::optional<proof::BallotBatchV2> batch_;
  std::vector<std::size_t> batched_lines_;  // each batched ballot's line in the batch
  std::size_t batch_first_line_ = 0;
};

using BallotPool = WorkerPool<Batch>;

void run_worker(const ElectionTexts& texts, BallotPool& queue, std::atomic<std::size_t>& done,
                WorkerResult& result) {
  try {
    BallotVerifier verifier(texts, result, done);
    while (std::optional<Batch> batch = queue.pop()) verifier.verify(*batch);
    verifier.finish();
  } catch (...) {
    result.error = std::current_exception();
  }
  // A worker that stops early still drains the queue, so that the reader never waits forever.
  while (queue.pop()) {
  }
}

std::string summed_aggregate(const ElectionTexts& texts, const std::vector<WorkerResult>& results,
                             std::size_t used) {
  Curve curve(Seeding::at_first_draw);
  std::vector<Point> sums(2 * texts.option_count, Point());
  for (std::size_t r = 0; r < used; ++r)
    if (results[r].sums.size() == sums.size()) add_pairs(curve, sums, results[r].sums);
  Text out;
  append_points(out, curve, sums);
  return out.c_str();
}

}  // namespace

void FirstFault::note(std::size_t at, const std::string& what) {
  ++count;
  if (at < line) {
    line = at;
    message = what;
  }
}

void FirstFault::merge(const FirstFault& other) {
  count += other.count;
  if (other.line < line) {
    line = other.line;
    message = other.message;
  }
}

std::size_t longest_ballot_line(std::size_t options, const RecordVersion& version) {
  return version.ballot_line_tokens(options) * 45;
}

std::size_t longest_ballot_line(std::size_t options) {
  return RecordVersion::most_ballot_line_tokens(options) * 45;
}

BallotSummary verify_ballot_file(int fd, const ElectionTexts& texts, unsigned threads,
                                 const std::function<void(std::size_t)>& progress,
                                 const std::vector<BallotPrint>& watched, std::size_t first_line,
                                 std::vector<LinePrint>* prints_out) {
  threads = std::max(threads, 1u);
  std::atomic<std::size_t> done{0};
  std::vector<WorkerResult> results(threads);
  BallotPool workers(kQueueBytesPerThread * threads);
  // When the system refuses more threads, the started ones do the work.
  const std::size_t started =
      workers.start(threads, [&](unsigned t) { run_worker(texts, workers, done, results[t]); });
  // With no worker at all, the calling thread verifies each batch as it is read.
  std::optional<BallotVerifier> own;
  if (started == 0) own.emplace(texts, results[0], done);

  BallotSummary summary;
  auto last_report = std::chrono::steady_clock::now();
  std::size_t line_number = first_line - 1;
  Batch batch;
  batch.first_line = first_line;
  const auto hand_over = [&] {
    if (own) {
      own->verify(batch);
    } else {
      const std::size_t bytes = batch.bytes;
      workers.push(std::move(batch), bytes);
    }
    batch = Batch{};
    batch.first_line = line_number + 1;
    const auto now = std::chrono::steady_clock::now();
    if (progress && now - last_report > std::chrono::milliseconds(200)) {
      progress(done.load(std::memory_order_relaxed));
      last_report = now;
    }
  };
  LineReader lines(fd, longest_ballot_line(texts.option_count, *texts.version));
  const bool v2 = texts.version->batched_ballots();
  const std::size_t lines_per_batch = v2 ? kLinesPerBatchV2 : kLinesPerBatch;
  const std::size_t batch_bytes = v2 ? kBatchBytesV2 : kBatchBytes;
  std::string line;
  bool too_long = false;
  while (lines.next(line, too_long)) {
    ++line_number;
    batch.bytes += line.size();
    batch.lines.push_back(std::move(line));
    batch.too_long.push_back(too_long ? 1 : 0);
    if (batch.lines.size() == lines_per_batch || batch.bytes >= batch_bytes) hand_over();
  }
  if (lines.error() == ENOMEM) throw LibraryError::out_of_space("verify");
  if (lines.error() != 0) {
    summary.read_problem = std::string(kBallotsFile) + " line " + std::to_string(line_number + 1) +
                           ": cannot be read: " + std::strerror(lines.error());
  }
  if (!batch.lines.empty()) hand_over();
  workers.join();
  if (own) own->finish();
  if (progress) progress(done.load());

  const std::size_t used = own ? 1 : started;
  for (std::size_t r = 0; r < used; ++r)
    if (results[r].error) std::rethrow_exception(results[r].error);
  summary.aggregate = summed_aggregate(texts, results, used);

  std::vector<Fingerprint> prints;
  std::size_t ballots_read = 0;
  for (std::size_t r = 0; r < used; ++r) ballots_read += results[r].fingerprints.size();
  prints.reserve(ballots_read);
  for (std::size_t r = 0; r < used; ++r) {
    WorkerResult& result = results[r];
    summary.ballots += result.ballots;
    summary.unreadable.merge(result.unreadable);
    summary.failing.merge(result.failing);
    prints.insert(prints.end(), result.fingerprints.begin(), result.fingerprints.end());
    std::vector<Fingerprint>().swap(result.fingerprints);  // the peak holds one copy, not two
  }
  note_repeats(prints, watched, summary);
  if (prints_out != nullptr) *prints_out = std::move(prints);
  return summary;
}

void note_repeats(std::vector<LinePrint>& prints, const std::vector<BallotPrint>& watched,
                  BallotSummary& summary) {
  std::sort(prints.begin(), prints.end());
  std::size_t first_repeat = kNoLine, repeated = 0;
  for (std::size_t i = 1; i < prints.size(); ++i) {
    if (prints[i].digest == prints[i - 1].digest && prints[i].line < first_repeat) {
      first_repeat = prints[i].line;
      repeated = prints[i - 1].line;
    }
  }
  if (first_repeat != kNoLine) {
    summary.duplicate = std::string(kBallotsFile) + " line " + std::to_string(first_repeat) +
                        ": the same ballot as line " + std::to_string(repeated);
  }
  for (std::size_t w = 0; w < watched.size(); ++w) {
    const auto at = std::lower_bound(prints.begin(), prints.end(), Fingerprint{watched[w], 0});
    if (at != prints.end() && at->digest == watched[w])
      summary.watched_found.emplace_back(w, at->line);
  }
}

struct BallotLineVerifier::Worker {
  explicit Worker(const ElectionTexts& texts) : verifier(texts, result, done) {}
  WorkerResult result;
  std::atomic<std::size_t> done{0};
  BallotVerifier verifier;
};

BallotLineVerifier::BallotLineVerifier(const ElectionTexts& texts, unsigned threads)
    : batch_lines_(texts.version->batched_ballots() ? kLinesPerBatchV2 : kLinesPerBatch) {
  threads = std::max(threads, 1u);
  for (unsigned t = 0; t < threads; ++t) {
    workers_.push_back(std::make_unique<Worker>(texts));
    workers_.back()->result.keep_rejected = true;
  }
}

BallotLineVerifier::~BallotLineVerifier() = default;

std::size_t BallotLineVerifier::lines_at_once() const { return batch_lines_ * workers_.size(); }

std::vector<char> BallotLineVerifier::verify(const std::vector<std::string>& lines,
                                             std::size_t longest) {
  // Worker w takes the batches w, w + T, ...: each batch one multi-scalar multiplication.
  const std::size_t batches = (lines.size() + batch_lines_ - 1) / batch_lines_;
  const std::size_t used = std::min(workers_.size(), batches);
  const auto run = [&](std::size_t w) {
    Worker& worker = *workers_[w];
    for (std::size_t b = w; b < batches; b += used) {
      Batch batch;
      batch.first_line = b * batch_lines_;
      const std::size_t end = std::min(lines.size(), batch.first_line + batch_lines_);
      for (std::size_t k = batch.first_line; k < end; ++k) {
        const bool too_long = lines[k].size() > longest;
        batch.lines.push_back(too_long ? std::string() : lines[k]);
        batch.too_long.push_back(too_long ? 1 : 0);
      }
      worker.verifier.verify(batch);
    }
  };
  std::vector<std::exception_ptr> errors(used + 1);
  std::vector<std::thread> threads;
  threads.reserve(used);
  std::size_t started = 1;
  for (; started < used; ++started) {
    try {
      threads.emplace_back([&run, &errors, started] {
        try {
          run(started);
        } catch (...) {
          errors[started] = std::current_exception();
        }
      });
    } catch (...) {
      // The system refuses more threads, or the memory for one: the calling thread takes the
      // rest, and the threads started are joined whatever happens.
      break;
    }
  }
  try {
    if (used > 0) run(0);
    for (std::size_t rest = started; rest < used; ++rest) run(rest);
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  std::vector<char> holds(lines.size(), 1);
  for (const auto& worker : workers_) {
    for (const std::size_t at : worker->result.rejected) holds[at] = 0;
    worker->result.rejected.clear();
    worker->result.unreadable = FirstFault();
    worker->result.failing = FirstFault();
  }
  return holds;
}

}  // namespace ectally::record
