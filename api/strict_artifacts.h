#pragma once
// Strict reading of a text of several artifacts (public lines, ballots or aggregates, partial
// decryptions) for the safe calls: each artifact exactly as ectally_check accepts it, with any
// white space between artifacts and around them. The bytes pass through to the operation
// unchanged, and its result is handed over only once every artifact has been checked.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/artifact_check.h"
#include "base/text.h"
#include "base/verdict.h"
#include "base/worker_pool.h"
#include "ectally_safe.h"
#include "group/byte_source.h"
#include "group/curve.h"

namespace ectally {

// An artifact refused is a Refusal whose verdict names the argument, the artifact by its number
// from 1 and the token.

// Refuses a single artifact that ectally_check would refuse, naming it.
void require_artifact(ectally_artifact kind, const char* text, std::int32_t option_count);

class StrictArtifacts final : public ByteSource {
 public:
  // `argument` names the text ("ballots"), `artifact` one of its artifacts ("ballot"). The
  // option count must be at least 1 for the kinds that take one. With `checkers` above 1,
  // whole artifacts are checked on that many threads of their own while the reading goes on.
  // With `summing`, the points of the artifacts are added up as they are checked, each
  // decompressed once: the aggregate of ballots, without a reader of its own.
  StrictArtifacts(ByteSource& input, ectally_artifact kind, std::int32_t option_count,
                  const char* argument, const char* artifact, unsigned checkers = 1,
                  bool summing = false);
  StrictArtifacts(const StrictArtifacts&) = delete;
  StrictArtifacts& operator=(const StrictArtifacts&) = delete;
  ~StrictArtifacts() override;

  std::string_view next_piece() override;
  // Reads and checks whatever the operation left unread, and waits for every check: throws
  // the refusal of the first artifact refused.
  void finish();
  // After the operation failed on its own: the refusal of any artifact read so far, if there
  // is one, which then explains the failure.
  void refuse_what_was_read();
  // After finish, when summing: the sums of all artifacts' points, point by point, written as
  // addec writes them.
  Text sum_text();

 private:
  struct Batch {
    std::size_t first = 0;  // the number of its first artifact, from 0
    std::size_t bytes = 0;
    std::vector<std::string> artifacts;
  };

  void take(char c);
  void check_collected(bool complete = false);
  // Checks one whole artifact of a batch, adding its points to `sums` when summing.
  Verdict check_whole(const std::string& text, const CheckContext& context,
                      std::vector<Point>& points, std::vector<Point>& sums) const;
  void finish_artifact();
  void start_checkers();
  void submit_batch();
  void check_batches(std::size_t checker);
  void stop_checkers();
  void throw_first_refusal();
  [[noreturn]] void refuse(const std::string& problem);

  ByteSource& input_;
  ectally_artifact kind_;
  std::int32_t option_count_;
  const char* argument_;
  const char* artifact_;
  std::size_t tokens_per_artifact_;
  bool space_ends_artifact_;  // a partial decryption ends with the space after its last pair
  bool summing_;
  CheckContext context_;
  std::vector<Point> points_;  // of the artifact checked last
  std::vector<Point> sums_;    // of the artifacts checked on this thread
  std::string collected_;      // the artifact being read
  std::size_t tokens_ = 0;     // its tokens begun so far
  bool in_token_ = false;
  std::size_t token_length_ = 0;
  std::size_t artifacts_ = 0;  // artifacts complete
  bool ended_ = false;

  // The checking threads, when there are any: batches of whole artifacts wait in `queue_`.
  unsigned wanted_checkers_;
  bool started_ = false;
  Batch batch_;
  std::vector<std::unique_ptr<CheckContext>> contexts_;
  std::vector<std::vector<Point>> checker_sums_;
  std::mutex mutex_;  // guards first_refused_
  std::optional<std::pair<std::size_t, Verdict>> first_refused_;
  WorkerPool<Batch> checkers_;  // last: its threads end before what they use goes
};

}  // namespace ectally
