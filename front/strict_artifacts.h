#pragma once
// Strict reading of a text of several artifacts (public lines, ballots or aggregates, partial
// decryptions) for the safe calls: each artifact exactly as ectally_check accepts it, with any
// white space between artifacts and around them. The bytes pass through to the operation
// unchanged, each artifact checked before the operation can see where it ends, so nothing
// refused is ever used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ectally_safe.h"
#include "front/artifact_check.h"
#include "front/verdict.h"
#include "group/byte_source.h"

namespace ectally {

// Thrown from a read when an artifact is refused: its verdict names the argument, the
// artifact by its number from 1 and the token.
struct StrictRefusal {
  Verdict verdict;
};

// Refuses a single artifact that ectally_check would refuse, naming it.
void require_artifact(ectally_artifact kind, const char* text, std::int32_t option_count);

class StrictArtifacts final : public ByteSource {
 public:
  // `argument` names the text ("ballots"), `artifact` one of its artifacts ("ballot"). The
  // option count must be at least 1 for the kinds that take one.
  StrictArtifacts(ByteSource& input, ectally_artifact kind, std::int32_t option_count,
                  const char* argument, const char* artifact);
  std::string_view next_piece() override;
  // Reads and checks whatever the operation left unread.
  void finish();

 private:
  void take(char c);
  void check_collected();
  void finish_artifact();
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
};

}  // namespace ectally
