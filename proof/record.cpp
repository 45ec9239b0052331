/*
 * Checks the files of an election folder against one another and gathers the outcome as a list of
 * named checks. The election files come first and a failure there ends the run; the later checks
 * reuse points that earlier ones parsed. A Fault thrown inside a check becomes that check's
 * failure, while a library error leaves verify_record altogether. Ballots pass from one reading
 * thread through a bounded queue to workers, and the workers' results are merged only after they
 * are joined. Each worker has its own curve, so its sums come back as text and are parsed again.
 */
#include "proof/record.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "election/operations.h"
#include "group/library_error.h"
#include "group/point_codec.h"
#include "group/processors.h"
#include "group/small_log.h"
#include "proof/digest.h"
#include "proof/proofs.h"
#include "proof/strict_text.h"

namespace ectally::proof {
namespace {

constexpr std::size_t kLargestArtifactFile = 64 * 1024 * 1024;
// A batch is the unit handed to a worker, so the queue's lock is taken once for 64 lines and not
// once for each ballot.
constexpr std::size_t kLinesPerBatch = 64;
// Larger than any real line number, so "no fault yet" loses every comparison for the earliest line
// without a special case.
constexpr std::size_t kNoLine = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kMostRecordOptions = 100000;

// The high four bits of each byte come first: 0x3c gives "3c", and 32 bytes give 64 characters.
std::string hex_of(const unsigned char* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// A fault found in the record, with the file and line it is in.
struct Fault {
  std::string message;
};

// The text of a file that holds one artifact, without the one line feed that may end it.
std::string read_artifact(const std::string& folder, const std::string& name) {
  // Binary mode keeps the bytes as they are, which matters because later checks compare whole
  // texts for equality.
  std::ifstream in(folder + "/" + name, std::ios::binary);
  if (!in) throw Fault{name + ": cannot be read"};
  std::string text;
  char buffer[65536];
  // The last block is usually short, which makes read() fail although bytes arrived; testing
  // gcount as well keeps that block.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Tested after each block, so an oversized file costs at most one buffer beyond the limit
    // before it is refused.
    if (text.size() > kLargestArtifactFile) throw Fault{name + ": larger than any artifact"};
  }
  if (in.bad()) throw Fault{name + ": cannot be read"};
  // Only one line feed is dropped: "5\n" becomes "5", while "5\n\n" still holds a line feed and is
  // refused by the next test.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.find('\n') != std::string::npos) throw Fault{name + " line 2: a second line"};
  return text;
}

// Existence is judged by opening the file for reading, so a file that cannot be opened counts as
// absent.
bool file_exists(const std::string& path) {
  std::ifstream in(path);
  return static_cast<bool>(in);
}

std::vector<Point> points_in(const Curve& curve, const std::string& name, const std::string& text,
                             std::size_t count, bool trailing_space) {
  std::vector<Point> points;
  const std::string problem = read_point_text(curve, text, count, trailing_space, points);
  if (!problem.empty()) throw Fault{name + " line 1: " + problem};
  return points;
}

std::vector<Scalar> scalars_in(const std::string& name, const std::string& text,
                               std::size_t count) {
  std::vector<Scalar> scalars;
  const std::string problem = read_scalar_text(text, count, scalars);
  if (!problem.empty()) throw Fault{name + " line 1: " + problem};
  return scalars;
}

// The election texts every thread reads for itself: points belong to one curve context.
struct ElectionTexts {
  std::string params;
  std::string joint_key;
  std::size_t option_count = 0;
};

// Builds the election for the given curve and throws a Fault when a text does not parse. Without
// with_joint the joint key stays unset, which suits the checks made before that file has been
// read; ballots and partial decryptions are checked with it set.
Election election_in(const Curve& curve, const ElectionTexts& texts, bool with_joint) {
  Election election(curve);
  const auto g_h = points_in(curve, "params", texts.params, 2, false);
  election.g = g_h[0];
  election.h = g_h[1];
  // The joint key line holds three points, and only the first becomes the election's joint point.
  if (with_joint) election.joint = points_in(curve, "joint-key", texts.joint_key, 3, false)[0];
  election.option_count = texts.option_count;
  return election;
}

// Writes points in the artifacts' own format, so a computed result can be compared with a file as
// text.
std::string pairs_text(const Curve& curve, std::vector<Point> points, bool trailing_space) {
  Text out;
  append_points(out, curve, points);
  if (trailing_space) out += ' ';
  return out.c_str();
}

// --- The ballots: read on the calling thread, verified on workers. ---

struct Batch {
  std::size_t first_line = 0;
  std::vector<std::string> lines;
  std::vector<char> too_long;  // per line: it was cut at the longest a ballot line can be
};

// The lines of the ballots file, each cut at the longest that a ballot with its proof can be:
// a hostile file of one endless line is read in constant memory too.
class LineReader {
 public:
  LineReader(std::istream& in, std::size_t longest) : in_(in), longest_(longest) {}

  // The next line, without its line feed; false at the end of the file or on a read error.
  bool next(std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    bool any = false;
    while (true) {
      // The buffer outlives a call, since one block may hold many lines and one line may span many
      // blocks.
      if (at_ == size_) {
        in_.read(buffer_, sizeof buffer_);
        size_ = static_cast<std::size_t>(in_.gcount());
        at_ = 0;
        // At the end of the file, true still delivers a last line that lacks its line feed; a file
        // that ends right after a line feed yields no extra empty line.
        if (size_ == 0) return any;
      }
      any = true;
      const char* start = buffer_ + at_;
      const auto* end = static_cast<const char*>(std::memchr(start, '\n', size_ - at_));
      const std::size_t piece = end ? static_cast<std::size_t>(end - start) : size_ - at_;
      // What still fits in the line. With a limit of 90 and 80 characters held, a piece of 20 adds
      // 10 and marks the line as too long.
      const std::size_t room = longest_ > line.size() ? longest_ - line.size() : 0;
      line.append(start, std::min(piece, room));
      if (piece > room) too_long = true;
      // The whole piece is skipped, including what was cut off, so the next call starts at the
      // next line and the line numbers stay true.
      at_ += piece + (end ? 1 : 0);
      if (end) return true;
    }
  }
  bool failed() const { return in_.bad(); }

 private:
  std::istream& in_;
  std::size_t longest_;
  char buffer_[64 * 1024];
  std::size_t at_ = 0;
  std::size_t size_ = 0;
};

// A bounded queue between the one reader and the workers. When verification is slower than
// reading, push blocks, which limits how many ballot lines wait in memory.
class BatchQueue {
 public:
  explicit BatchQueue(std::size_t capacity) : capacity_(capacity) {}
  void push(Batch batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    // This wait ends only when a worker pops, so a batch must never be pushed once all workers
    // have stopped popping.
    not_full_.wait(lock, [&] { return batches_.size() < capacity_; });
    batches_.push_back(std::move(batch));
    not_empty_.notify_one();
  }
  std::optional<Batch> pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Closing does not discard work: batches still queued are handed out first, and nullopt comes
    // only when the queue is both closed and empty.
    not_empty_.wait(lock, [&] { return !batches_.empty() || closed_; });
    if (batches_.empty()) return std::nullopt;
    Batch batch = std::move(batches_.front());
    batches_.pop_front();
    not_full_.notify_one();
    return batch;
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Every waiting worker has to wake and see the flag; waking just one would leave the others
    // asleep and the joins would never finish.
    not_empty_.notify_all();
  }

 private:
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable not_full_, not_empty_;
  std::deque<Batch> batches_;
  bool closed_ = false;
};

// A ballot's ciphertexts, by the first 16 bytes of their SHA-256, and its line.
struct Fingerprint {
  std::array<unsigned char, 16> digest;
  std::size_t line;
  bool operator<(const Fingerprint& other) const {
    // Ordering by digest puts equal ballots side by side, and ordering by line within a digest
    // puts the earliest occurrence first.
    return digest != other.digest ? digest < other.digest : line < other.line;
  }
};

// Keeps the fault with the lowest line number and counts them all. Workers finish batches in no
// fixed order, so the first fault noted need not be the first in the file.
struct FirstFault {
  std::size_t line = kNoLine;
  std::string message;
  std::size_t count = 0;
  void note(std::size_t at, const std::string& what) {
    ++count;
    if (at < line) {
      line = at;
      message = what;
    }
  }
  // Combines two workers' findings. An empty one changes nothing, as its count is 0 and its line
  // is kNoLine.
  void merge(const FirstFault& other) {
    count += other.count;
    if (other.line < line) {
      line = other.line;
      message = other.message;
    }
  }
};

// What one worker found. Each worker writes only its own element and the reader looks at it after
// the join, so no lock is needed.
struct WorkerResult {
  std::size_t ballots = 0;
  FirstFault unreadable;
  FirstFault failing;
  std::vector<Fingerprint> fingerprints;
  std::vector<std::string> sums;  // point token pairs; " 0" for the point at infinity
  std::string error;              // a library error (memory) that stopped the worker
};

// The body of one worker: takes batches until the queue is closed and empty, checks each line, and
// adds the readable ballots into its own running sums. Errors are stored in the result, because an
// exception that escaped a thread would end the program.
void verify_ballots(const ElectionTexts& texts, BatchQueue& queue, std::atomic<std::size_t>& done,
                    WorkerResult& result) {
  try {
    // The curve is made inside the thread, and the election is parsed again for it, because points
    // cannot be shared between curve contexts.
    Curve curve;
    const Election election = election_in(curve, texts, true);
    const std::size_t options = texts.option_count;
    // Each option has two points of two tokens each: 3 options make 6 points and 12 tokens, and
    // the proof's scalars start at token 12.
    const std::size_t ballot_tokens = 4 * options;
    const std::size_t proof_tokens = ballot_proof_scalars(options);
    std::vector<Point> sums(2 * options, Point(curve));
    std::vector<std::string_view> tokens;
    std::vector<Point> points;
    std::vector<Scalar> scalars;
    while (std::optional<Batch> batch = queue.pop()) {
      for (std::size_t k = 0; k < batch->lines.size(); ++k) {
        const std::string& line = batch->lines[k];
        const std::size_t number = batch->first_line + k;
        const std::string where = "ballots line " + std::to_string(number) + ": ";
        ++result.ballots;
        // A line that was cut is not even split, since its tokens would not be the ones in the
        // file. From here on, each step runs only while problem is empty.
        std::string problem = batch->too_long[k] ? "longer than any ballot with its proof"
                                                 : split_tokens(line, false, tokens);
        // The exact count is settled before parsing, so the readers below find every token they
        // index.
        if (problem.empty() && tokens.size() != ballot_tokens + proof_tokens) {
          problem = std::to_string(tokens.size()) + " tokens where " +
                    std::to_string(ballot_tokens + proof_tokens) +
                    " belong (the ballot's, then its proof's)";
        }
        if (problem.empty()) problem = read_points(curve, tokens, 0, 2 * options, points);
        if (problem.empty()) problem = read_scalars(tokens, ballot_tokens, proof_tokens, scalars);
        if (!problem.empty()) {
          result.unreadable.note(number, where + problem);
          done.fetch_add(1, std::memory_order_relaxed);
          // An unreadable ballot enters neither the sums nor the fingerprints, but it has already
          // been counted as a ballot.
          continue;
        }
        const std::string failure = verify_ballot_proof(curve, election, points, scalars);
        if (!failure.empty()) result.failing.note(number, where + failure);
        // A ballot whose proof fails is added too. The aggregate check compares against every
        // readable ballot, and the failing proof is reported by its own check.
        for (std::size_t i = 0; i < 2 * options; ++i) curve.add(sums[i], sums[i], points[i]);

        // The hash covers the line from its start to the end of the last ciphertext token and
        // leaves the proof out. The same ciphertexts with another proof therefore still count as
        // the same ballot.
        const std::string_view& last = tokens[ballot_tokens - 1];
        const auto ciphertext_size =
            static_cast<std::size_t>(last.data() + last.size() - line.data());
        std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
        SHA256(reinterpret_cast<const unsigned char*>(line.data()), ciphertext_size, digest.data());
        Fingerprint print{};
        std::memcpy(print.digest.data(), digest.data(), print.digest.size());
        print.line = number;
        result.fingerprints.push_back(print);
        // Relaxed order is enough, because this number only feeds the progress report; the results
        // themselves are made visible by the join.
        done.fetch_add(1, std::memory_order_relaxed);
      }
    }
    curve.make_affine(sums);
    // Written only after the queue has run dry, so a worker stopped by an error leaves no partial
    // sums here.
    for (const Point& sum : sums) {
      Text pair;
      append_point(pair, curve, sum);
      result.sums.emplace_back(pair.c_str());
    }
  } catch (const LibraryError& error) {
    result.error = error.report();
  } catch (const Fault& fault) {
    result.error = fault.message;
  } catch (const std::exception&) {
    result.error = "Out of space";
  }
  // A worker that stops early still drains the queue, so that the reader never waits forever.
  while (queue.pop()) {
  }
}

struct BallotSummary {
  std::size_t ballots = 0;
  FirstFault unreadable;
  FirstFault failing;
  std::string duplicate;  // "" or the first repeated ballot
  std::string aggregate;  // addec of the readable ballots
};

// Runs the workers over the ballots file and merges what they found. Throws a Fault when the file
// cannot be read, and a LibraryError when a worker was stopped.
BallotSummary ballots_of(const std::string& folder, const ElectionTexts& texts, unsigned threads,
                         const BallotProgress& progress) {
  std::ifstream in(folder + "/ballots", std::ios::binary);
  if (!in) throw Fault{"ballots: cannot be read"};
  // Four waiting batches for each thread: with 8 threads, up to 32 batches or 2048 lines can be
  // queued.
  BatchQueue queue(4 * static_cast<std::size_t>(threads));
  std::atomic<std::size_t> done{0};
  // Sized once before any thread starts and never resized, since the workers hold references to
  // its elements. The queue and the counter must outlive the workers in the same way.
  std::vector<WorkerResult> results(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  try {
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back(verify_ballots, std::cref(texts), std::ref(queue), std::ref(done),
                           std::ref(results[t]));
  } catch (...) {
    // A thread the system refused: the ones started must end before the error goes on.
    queue.close();
    // Destroying a thread that is still joinable ends the program, so every started worker is
    // joined before the exception leaves.
    for (std::thread& worker : workers) worker.join();
    throw;
  }

  auto last_report = std::chrono::steady_clock::now();
  std::size_t line_number = 0;
  Batch batch;
  batch.first_line = 1;
  // Every token of a ballot line is at most 44 characters and a space.
  LineReader lines(in, (4 * texts.option_count + ballot_proof_scalars(texts.option_count)) * 45);
  std::string line;
  bool too_long = false;
  bool read_failed = false;
  try {
    while (lines.next(line, too_long)) {
      ++line_number;
      batch.lines.push_back(std::move(line));
      batch.too_long.push_back(too_long ? 1 : 0);
      if (batch.lines.size() == kLinesPerBatch) {
        queue.push(std::move(batch));
        batch = Batch{};
        batch.first_line = line_number + 1;
        const auto now = std::chrono::steady_clock::now();
        // Reports come from the reading thread alone, after a full batch and more than 200
        // milliseconds after the previous one, so the callback need not handle concurrent calls.
        if (progress && now - last_report > std::chrono::milliseconds(200)) {
          progress(done.load(std::memory_order_relaxed));
          last_report = now;
        }
      }
    }
    read_failed = lines.failed();
    // The last batch is usually shorter than 64 lines and would be lost without this push.
    if (!batch.lines.empty()) queue.push(std::move(batch));
  } catch (...) {
    queue.close();
    for (std::thread& worker : workers) worker.join();
    throw;
  }
  // Close comes before join: the workers leave their loop only when the queue is closed, so the
  // other order would wait forever.
  queue.close();
  for (std::thread& worker : workers) worker.join();
  if (progress) progress(done.load());
  if (read_failed)
    throw Fault{"ballots line " + std::to_string(line_number + 1) + ": cannot be read"};

  BallotSummary summary;
  Curve curve;
  const std::size_t pairs = 2 * texts.option_count;
  std::vector<Point> sums(pairs, Point(curve));
  std::vector<Fingerprint> prints;
  std::size_t ballots_read = 0;
  for (const WorkerResult& result : results) ballots_read += result.fingerprints.size();
  prints.reserve(ballots_read);
  for (WorkerResult& result : results) {
    // One stopped worker ends the whole run, because its missing sums and fingerprints would make
    // the merged result wrong.
    if (!result.error.empty()) throw LibraryError::out_of_space("verify");
    summary.ballots += result.ballots;
    summary.unreadable.merge(result.unreadable);
    summary.failing.merge(result.failing);
    prints.insert(prints.end(), result.fingerprints.begin(), result.fingerprints.end());
    std::vector<Fingerprint>().swap(result.fingerprints);  // the peak holds one copy, not two
    std::vector<Point> points;
    for (std::size_t i = 0; i < pairs && i < result.sums.size(); ++i) {
      if (result.sums[i] == " 0") continue;  // the point at infinity adds nothing
      std::vector<Point> one;
      // This text was written by a worker, not read from the folder, so a failure to parse it is
      // an internal error and not a fault in the record.
      if (!read_point_text(curve, result.sums[i], 1, false, one).empty())
        throw LibraryError::internal("verify");
      curve.add(sums[i], sums[i], one[0]);
    }
  }
  summary.aggregate = pairs_text(curve, sums, false);

  std::sort(prints.begin(), prints.end());
  std::size_t first_repeat = kNoLine, repeated = 0;
  for (std::size_t i = 1; i < prints.size(); ++i) {
    if (prints[i].digest == prints[i - 1].digest && prints[i].line < first_repeat) {
      first_repeat = prints[i].line;
      repeated = prints[i - 1].line;
    }
  }
  if (first_repeat != kNoLine) {
    summary.duplicate = "ballots line " + std::to_string(first_repeat) +
                        ": the same ballot as line " + std::to_string(repeated);
  }
  return summary;
}

// --- The checks. ---

struct Trustee {
  std::string public_line;
  std::string partial;
};

RecordCheck fails(const std::string& name, const std::string& detail) {
  return {name, false, detail};
}

// Runs one check, whose body returns the detail text on success and throws a Fault on failure.
// Other exceptions pass through, so running out of memory is not reported as a bad record.
template <class Body>
RecordCheck checked(const std::string& name, Body&& body) {
  try {
    return {name, true, body()};
  } catch (const Fault& fault) {
    return fails(name, fault.message);
  }
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Hashes the ballot and its proof joined by one space, so a change to either gives another code.
// Returns 64 lowercase hex digits.
std::string ballot_code(std::string_view ballot, std::string_view proof) {
  std::string line(ballot);
  line += ' ';
  line += proof;
  const Sha256Digest digest = sha256(line, "ballot_code");
  return hex_of(digest.data(), digest.size());
}

bool RecordReport::holds() const {
  // A report without checks does not hold; all_of alone would be true for an empty list.
  return !checks.empty() &&
         std::all_of(checks.begin(), checks.end(), [](const RecordCheck& c) { return c.holds; });
}

// Follows the order in which the checks were made, so an early cause is named before the later
// checks that failed because of it.
std::string RecordReport::first_failure() const {
  for (const RecordCheck& check : checks)
    if (!check.holds) return check.name + ": " + check.detail;
  return "";
}

std::string RecordReport::text() const {
  std::string out;
  std::size_t failing = 0;
  for (const RecordCheck& check : checks) {
    out += (check.holds ? "ok    " : "FAIL  ") + check.name + ": " + check.detail + "\n";
    if (!check.holds) ++failing;
  }
  out += failing == 0 ? "the record verifies: every check holds\n"
                      : "the record does not verify: " + std::to_string(failing) + " of " +
                            std::to_string(checks.size()) + " checks fail\n";
  return out;
}

// Makes the checks in a fixed order and keeps going after most failures, so one bad file does not
// hide the state of the others. Zero threads means one for each available processor, and the
// number is capped either way.
RecordReport verify_record(const std::string& folder, unsigned threads,
                           const BallotProgress& progress) {
  if (threads == 0) threads = available_processors();
  threads = std::min(threads, kMostBallotThreads);
  RecordReport report;
  ElectionTexts texts;

  // The election itself: without it no other check can be made.
  RecordCheck election_check = checked("election", [&] {
    texts.params = read_artifact(folder, "params");
    const std::string count_text = read_artifact(folder, "option-count");
    const Fault not_a_count{"option-count line 1: not an option count from 1 to " +
                            std::to_string(kMostRecordOptions)};
    std::size_t options = 0;
    for (char c : count_text) {
      // The size is tested before each digit is added, so the value cannot overflow however long
      // the text is. "100000" passes; "1000000" gets through the loop and is refused below; one
      // more digit is refused here. Empty text leaves 0 and is refused below as well.
      if (c < '0' || c > '9' || options > kMostRecordOptions) throw not_a_count;
      options = options * 10 + static_cast<std::size_t>(c - '0');
    }
    if (options < 1 || options > kMostRecordOptions) throw not_a_count;
    texts.option_count = options;
    Curve curve;
    // The result is dropped: the call is made for the Fault it throws when the params do not
    // parse.
    election_in(curve, texts, false);
    return "params and " + plural(options, "option", "options");
  });
  report.checks.push_back(election_check);
  // The option count sets how many tokens every later file must hold, so nothing further can be
  // read without it.
  if (!election_check.holds) return report;
  const std::size_t options = texts.option_count;

  Curve curve;
  const Election election = election_in(curve, texts, false);
  std::vector<Trustee> trustees;
  // Trustee files are numbered from 1 without gaps, and the first missing number ends the count.
  while (file_exists(folder + "/trustee-" + std::to_string(trustees.size() + 1) + ".public"))
    trustees.emplace_back();

  std::vector<Point> a1s;  // each trustee's A1, or the point at infinity when unreadable
  report.checks.push_back(checked("key proofs", [&] {
    if (trustees.empty()) throw Fault{"trustee-1.public: cannot be read"};
    std::optional<Fault> first;
    std::size_t failing = 0;
    for (std::size_t t = 0; t < trustees.size(); ++t) {
      const std::string name = "trustee-" + std::to_string(t + 1);
      // Added before anything can throw, so a1s[t] belongs to trustee t even when its files cannot
      // be read.
      a1s.emplace_back(curve);
      try {
        trustees[t].public_line = read_artifact(folder, name + ".public");
        const auto line = points_in(curve, name + ".public", trustees[t].public_line, 3, false);
        a1s.back() = line[0];
        const auto proof = scalars_in(name + ".key-proof",
                                      read_artifact(folder, name + ".key-proof"), kKeyProofScalars);
        const std::string problem = verify_key_proof(curve, election, line, proof);
        if (!problem.empty()) throw Fault{name + ".key-proof line 1: " + problem};
      } catch (const Fault& fault) {
        ++failing;
        if (!first) first = fault;
      }
    }
    if (first) {
      throw Fault{plural(failing, "trustee fails", "trustees fail") + " of " +
                  std::to_string(trustees.size()) + "; first: " + first->message};
    }
    return "the key share proofs of " + plural(trustees.size(), "trustee", "trustees") + " hold";
  }));

  bool joint_key_readable = false;
  report.checks.push_back(checked("joint key", [&] {
    texts.joint_key = read_artifact(folder, "joint-key");
    points_in(curve, "joint-key", texts.joint_key, 3, false);
    // Set once the key parses and before it is compared, so a joint key that differs from the sum
    // still lets the ballots be checked against it.
    joint_key_readable = true;
    std::vector<Point> sums(3, Point(curve));
    for (std::size_t t = 0; t < trustees.size(); ++t) {
      const std::string name = "trustee-" + std::to_string(t + 1) + ".public";
      const auto line = points_in(curve, name, read_artifact(folder, name), 3, false);
      for (std::size_t i = 0; i < 3; ++i) curve.add(sums[i], sums[i], line[i]);
    }
    // The third point is the sum of the trustees' third points plus one g. The g is added once,
    // after the loop, and not once for each trustee.
    curve.add(sums[2], sums[2], election.g);
    if (pairs_text(curve, sums, false) != texts.joint_key)
      throw Fault{"joint-key line 1: differs from combpk of the " +
                  plural(trustees.size(), "public line", "public lines")};
    return "equals combpk of the " + plural(trustees.size(), "public line", "public lines");
  }));

  std::optional<BallotSummary> ballots;
  std::string ballots_fault;
  if (joint_key_readable) {
    try {
      ballots = ballots_of(folder, texts, threads, progress);
    } catch (const Fault& fault) {
      ballots_fault = fault.message;
    }
  } else {
    ballots_fault = "not checked: the joint key, which names Y, cannot be read";
  }
  if (ballots) {
    const BallotSummary& b = *ballots;
    if (b.unreadable.count + b.failing.count == 0) {
      report.checks.push_back({"ballot proofs", true,
                               plural(b.ballots, "ballot", "ballots") + " of " +
                                   plural(options, "option", "options") + ", every proof holds"});
    } else {
      // A kind of fault that did not occur has kNoLine and loses here. Both cannot name the same
      // line, because an unreadable ballot never reaches its proof.
      const FirstFault& first = b.unreadable.line < b.failing.line ? b.unreadable : b.failing;
      report.checks.push_back(
          fails("ballot proofs", std::to_string(b.unreadable.count + b.failing.count) + " of " +
                                     plural(b.ballots, "ballot fails", "ballots fail") +
                                     "; first: " + first.message));
    }
    report.checks.push_back(
        b.duplicate.empty()
            ? RecordCheck{"no ballot twice", true,
                          plural(b.ballots, "ballot", "ballots") + ", all different"}
            : fails("no ballot twice", b.duplicate));
  } else {
    report.checks.push_back(fails("ballot proofs", ballots_fault));
    report.checks.push_back(fails("no ballot twice", ballots_fault));
  }

  std::string aggregate_text;
  std::vector<Point> aggregate;
  report.checks.push_back(checked("aggregate", [&] {
    aggregate_text = read_artifact(folder, "aggregate");
    // Stored before the comparison, so an aggregate that parses but differs still serves the
    // partial proofs and the tally.
    aggregate = points_in(curve, "aggregate", aggregate_text, 2 * options, false);
    if (!ballots) throw Fault{"not compared: " + ballots_fault};
    // The workers' sum lacks the unreadable ballots, so comparing it would blame the aggregate for
    // a fault in the ballots file.
    if (ballots->unreadable.count > 0)
      throw Fault{"not compared: a ballot cannot be read (" + ballots->unreadable.message + ")"};
    if (ballots->aggregate != aggregate_text)
      throw Fault{"aggregate line 1: differs from addec of the " +
                  plural(ballots->ballots, "ballot", "ballots")};
    return "equals addec of the " + plural(ballots->ballots, "ballot", "ballots");
  }));

  std::vector<std::vector<Point>> partials(trustees.size());
  bool partials_readable = true;
  report.checks.push_back(checked("partial proofs", [&] {
    if (aggregate.empty()) throw Fault{"not checked: the aggregate cannot be read"};
    if (!joint_key_readable) throw Fault{"not checked: the joint key cannot be read"};
    const Election counted = election_in(curve, texts, true);
    std::optional<Fault> first;
    std::size_t failing = 0;
    for (std::size_t t = 0; t < trustees.size(); ++t) {
      const std::string name = "trustee-" + std::to_string(t + 1);
      try {
        const std::string text = read_artifact(folder, name + ".partial");
        // Stored before its proof is read, so a partial decryption with a failing proof can still
        // enter the tally comparison.
        partials[t] = points_in(curve, name + ".partial", text, options, true);
        const auto proof =
            scalars_in(name + ".partial-proof", read_artifact(folder, name + ".partial-proof"),
                       partial_proof_scalars(options));
        if (trustees[t].public_line.empty()) throw Fault{name + ".public: cannot be read"};
        const std::string problem =
            verify_partial_proof(curve, counted, a1s[t], aggregate, partials[t], proof);
        if (!problem.empty()) throw Fault{name + ".partial-proof line 1: " + problem};
      } catch (const Fault& fault) {
        if (partials[t].empty()) partials_readable = false;
        ++failing;
        if (!first) first = fault;
      }
    }
    if (first) {
      throw Fault{plural(failing, "trustee fails", "trustees fail") + " of " +
                  std::to_string(trustees.size()) + "; first: " + first->message};
    }
    return "the partial decryption proofs of " + plural(trustees.size(), "trustee", "trustees") +
           " hold, " + plural(options, "option", "options") + " each";
  }));

  report.checks.push_back(checked("tally", [&] {
    const std::string tally_text = read_artifact(folder, "tally");
    if (aggregate.empty()) throw Fault{"not compared: the aggregate cannot be read"};
    if (!partials_readable) throw Fault{"not compared: a partial decryption cannot be read"};
    std::vector<Point> sums;
    // Takes the second point of each option's pair: for 3 options these are indices 1, 3 and 5.
    // Every trustee's partial decryption is then added to it.
    for (std::size_t i = 0; i < options; ++i) sums.push_back(aggregate[2 * i + 1]);
    for (const auto& partial : partials)
      for (std::size_t i = 0; i < options; ++i) curve.add(sums[i], sums[i], partial[i]);
    curve.make_affine(sums);
    // Built once and used for all options; each count is the small logarithm of that option's sum
    // to base g.
    const SmallLogSearch search(curve, election.g, kSearchBound);
    std::string counts;
    for (std::size_t i = 0; i < options; ++i) {
      if (i > 0) counts += ' ';
      counts += std::to_string(search.find(sums[i]));
    }
    // Compared as text, so the tally must match digit for digit with single spaces, as in "12 7
    // 0". The message quotes at most 64 characters of the file, which keeps the report short
    // whatever the file holds.
    if (counts != tally_text)
      throw Fault{"tally line 1: \"" + tally_text.substr(0, 64) +
                  "\" differs from tally of them, \"" + counts + "\""};
    return "equals tally of the aggregate and the " +
           plural(trustees.size(), "partial decryption", "partial decryptions") + ": " + counts;
  }));
  return report;
}

}  // namespace ectally::proof
