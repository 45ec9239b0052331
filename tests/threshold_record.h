#pragma once
// A t-of-n election record made in memory through the proof layer, file by file, without the
// election's steps: every trustee deals, seals its shares, answers the complaints made of it;
// then ballots, the aggregate, the partial decryptions of some qualified trustees with their
// x'_L, the combined partial and the tally. The tests change its files before writing them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/scalar.h"
#include "proof/threshold.h"

namespace ectally::testing {

// A share a dealer seals off by one, the receiver's complaint of it, and the dealer's answer.
enum class Answer { kRightShare, kWrongShare, kNone };
struct BadShare {
  std::size_t dealer = 0;
  std::size_t receiver = 0;
  Answer answer = Answer::kRightShare;
};

class ThresholdRecord {
 public:
  ThresholdRecord(std::size_t trustees, std::size_t threshold, std::size_t options,
                  std::int32_t seed, const std::vector<BadShare>& bad = {});
  ThresholdRecord(const ThresholdRecord&) = delete;
  ThresholdRecord& operator=(const ThresholdRecord&) = delete;

  const Curve& curve() const { return curve_; }
  const proof::Election& election() const { return election_; }
  const std::string& id() const { return id_; }
  // The trustees whose every complaint is answered by a share that holds.
  const std::vector<std::size_t>& qualified() const { return qualified_; }
  // Trustee L's decryption secret x'_L, the sum of the qualified's shares to it.
  const proof::Scalar& decryption_secret(std::size_t index) const { return secrets_[index - 1]; }

  // Ballots of `choices`, their aggregate, the partial decryptions of `decrypting` (qualified
  // trustees), the combination of the first t of them by index, and its tally (these two only
  // when at least t decrypt).
  void count(const std::vector<int>& choices, const std::vector<std::size_t>& decrypting);
  // Trustee L's partial decryption of the aggregate and its proof, made with `secret`.
  void decrypt_with(std::size_t index, const proof::Scalar& secret);

  // Each file's one line, by name; write() puts each with its line feed into `folder`.
  std::map<std::string, std::string>& files() { return files_; }
  void write(const std::string& folder) const;

 private:
  Curve curve_;
  std::size_t threshold_;
  std::string id_;
  proof::Election election_;
  std::vector<std::size_t> qualified_;
  std::vector<proof::Scalar> secrets_;
  std::map<std::string, std::string> files_;
};

// A text of the proof layer as a std::string.
std::string text_of(const Text& text);

}  // namespace ectally::testing
