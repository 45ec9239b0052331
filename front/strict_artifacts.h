#pragma once
// Strict reading of a text of several artifacts (public lines, ballots or aggregates, partial
// decryptions) for the safe calls: each artifact exactly as ectally_check accepts it, with any
// white space between artifacts and around them. The bytes pass through to the operation
// unchanged, and its result is handed over only once every artifact has been checked.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ectally_safe.h"
#include "front/artifact_check.h"
#include "front/verdict.h"
#include "group/byte_source.h"

namespace ectally {

// Thrown when an artifact is refused: its verdict names the argument, the artifact by its
// number from 1 and the token.
struct StrictRefusal {
  Verdict verdict;
};

// Refuses a single artifact that ectally_check would refuse, naming it.
void require_artifact(ectally_artifact kind, const char* text, std::int32_t option_count);

class StrictArtifacts final : public ByteSource {
 public:
  // `argument` names the text ("ballots"), `artifact` one of its artifacts ("ballot"). The
  // option count must be at least 1 for the kinds that take one. With `checkers` above 1,
  // whole artifacts are checked on that many threads of their own while the operation reads
  // on, so the check keeps pace with an operation that runs on several threads.
  StrictArtifacts(ByteSource& input, ectally_artifact kind, std::int32_t option_count,
                  const char* argument, const char* artifact, unsigned checkers = 1);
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

 private:
  struct Batch {
    std::size_t first;  // the number of its first artifact, from 0
    std::vector<std::string> artifacts;
  };

  void take(char c);
  void check_collected();
  void finish_artifact();
  void start_checkers();
  void submit_batch();
  void check_batches(const CheckContext& context);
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
  CheckContext context_;
  std::string collected_;   // the artifact being read
  std::size_t tokens_ = 0;  // its tokens begun so far
  bool in_token_ = false;
  std::size_t token_length_ = 0;
  std::size_t artifacts_ = 0;  // artifacts complete
  bool ended_ = false;

  // The checking threads, when there are any: batches of whole artifacts wait in `queue_`.
  unsigned wanted_checkers_;
  bool started_ = false;
  Batch batch_;
  std::vector<std::unique_ptr<CheckContext>> contexts_;
  std::vector<std::thread> checkers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;
  bool closing_ = false;
  std::optional<std::pair<std::size_t, Verdict>> first_refused_;
};

}  // namespace ectally
