#pragma once
// The record versions, as values: what a version's `version` file holds, what it changes in the
// election's files, its ballots and its proofs. Every reader of a record (the verifier's checks,
// the election steps, the ballot box) asks the version it read rather than its number, so that
// a new version is a new value here rather than a branch in each of them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/scalar.h"

namespace ectally::record {

// "" when the key proof of trustee `index` (from 1) holds for its public line.
using KeyProofCheck = std::string (*)(const Curve& curve, const proof::Election& election,
                                      std::string_view id, std::size_t index,
                                      const std::vector<Point>& public_line,
                                      const std::vector<proof::Scalar>& proof);
// "" when trustee `index`'s partial decryption proof holds against its A1 and the aggregate.
using PartialProofCheck = std::string (*)(const Curve& curve, const proof::Election& election,
                                          std::string_view id, std::size_t index, const Point& a1,
                                          const std::vector<Point>& aggregate,
                                          const std::vector<Point>& partial,
                                          const std::vector<proof::Scalar>& proof);

class RecordVersion {
 public:
  // Version 1, the first format: no `version` file; its proofs name the election's params
  // and key only.
  static const RecordVersion& first();
  // Version 2: "ectally-record-2" in `version` and an election id in `election-id`, which
  // every proof's challenge names, with the trustee's index where a trustee proves.
  static const RecordVersion& second();
  // What a new record is made as.
  static const RecordVersion& newest() { return second(); }
  // The version whose `version` file holds `text`; nullptr when none does.
  static const RecordVersion* tagged(std::string_view text);
  // The version whose number is written `text` in decimal; nullptr when none is.
  static const RecordVersion* written(std::string_view text);
  // The tags of the versions that have one, each quoted, comma-separated.
  static std::string known_tags();
  // The largest `version` file of a known version, with room to name a longer one.
  static std::size_t version_file_size();
  // The most tokens a ballot line of `options` options has in any version.
  static std::size_t most_ballot_line_tokens(std::size_t options);

  // Its number, as a person and the ballots' workers are told it.
  int number() const { return number_; }
  // The line of the `version` file; nullptr for version 1, which has none.
  const char* tag() const { return tag_; }
  // Whether an `election-id` file describes the election, and the challenges name it and the
  // trustee.
  bool names_election() const { return names_election_; }
  // Whether a t-of-n record may be of this version.
  bool holds_threshold() const { return holds_threshold_; }
  // Whether its ballot proofs carry their commitments, so that a batch of them is checked at
  // once.
  bool batched_ballots() const { return batched_ballots_; }
  // The tokens of a ballot proof of `options` options.
  std::size_t ballot_proof_tokens(std::size_t options) const {
    return proof_tokens_per_option_ * (options + 1);
  }
  // The tokens of a ballot line: the ballot's, then its proof's.
  std::size_t ballot_line_tokens(std::size_t options) const {
    return ballot_tokens(options) + ballot_proof_tokens(options);
  }
  // The ballot's own tokens: two points, of two tokens each, per option.
  static std::size_t ballot_tokens(std::size_t options) { return 4 * options; }
  // The checks of a trustee's key proof and partial decryption proof in this version.
  std::string key_proof(const Curve& curve, const proof::Election& election, std::string_view id,
                        std::size_t index, const std::vector<Point>& public_line,
                        const std::vector<proof::Scalar>& proof) const {
    return key_proof_(curve, election, id, index, public_line, proof);
  }
  std::string partial_proof(const Curve& curve, const proof::Election& election,
                            std::string_view id, std::size_t index, const Point& a1,
                            const std::vector<Point>& aggregate, const std::vector<Point>& partial,
                            const std::vector<proof::Scalar>& proof) const {
    return partial_proof_(curve, election, id, index, a1, aggregate, partial, proof);
  }

  RecordVersion(const RecordVersion&) = delete;
  RecordVersion& operator=(const RecordVersion&) = delete;

 private:
  struct Row {
    int number;
    const char* tag;
    bool names_election;
    bool holds_threshold;
    bool batched_ballots;
    std::size_t proof_tokens_per_option;
    KeyProofCheck key_proof;
    PartialProofCheck partial_proof;
  };
  constexpr explicit RecordVersion(const Row& row)
      : number_(row.number),
        tag_(row.tag),
        names_election_(row.names_election),
        holds_threshold_(row.holds_threshold),
        batched_ballots_(row.batched_ballots),
        proof_tokens_per_option_(row.proof_tokens_per_option),
        key_proof_(row.key_proof),
        partial_proof_(row.partial_proof) {}
  static const RecordVersion* const* all();

  int number_;
  const char* tag_;
  bool names_election_;
  bool holds_threshold_;
  bool batched_ballots_;
  // Version 1's bit proofs are four scalars an option; version 2's carry their commitments
  // too, eleven tokens an option (three points and five scalars).
  std::size_t proof_tokens_per_option_;
  KeyProofCheck key_proof_;
  PartialProofCheck partial_proof_;
};

}  // namespace ectally::record
