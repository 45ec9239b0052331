#pragma once
// The layout of an election record folder, written once: the names of its files, the record
// versions and what each changes, the limits of an election, the shape of a ballot line, and
// the election those files declare, read once from a folder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/verdict.h"
#include "record/record_files.h"
#include "record/version.h"

namespace ectally::record {

// The files of a record, one line each unless said otherwise.
constexpr const char* kParamsFile = "params";  // written last by `new`: the election is made
constexpr const char* kOptionCountFile = "option-count";
constexpr const char* kLabelFile = "label";
constexpr const char* kVersionFile = "version";  // none in a version-1 record
constexpr const char* kElectionIdFile = "election-id";
constexpr const char* kTrusteeCountFile = "trustee-count";
constexpr const char* kThresholdFile = "threshold";  // only in an election of t of n trustees
constexpr const char* kJointKeyFile = "joint-key";   // the election is open
constexpr const char* kBallotsFile = "ballots";      // the box: one ballot line per line
// Ballots that voters audited (ballot, proof, audit text per line): none of them may be cast.
constexpr const char* kAuditedFile = "audited";
constexpr const char* kAggregateFile = "aggregate";  // the box is closed
constexpr const char* kTallyFile = "tally";          // the election is counted
// A t-of-n election's own: the trustees whose shares count, the sum of their partial
// decryptions, and the trustees the election opened without, their round of the dealing
// unfinished.
constexpr const char* kQualifiedFile = "qualified";
constexpr const char* kCombinedPartialFile = "combined-partial";
constexpr const char* kLeftOutFile = "left-out";
// The box's indexes, kept by its writers beside it; hidden, for they are no part of the record.
constexpr const char* kBallotIndexFile = ".ballots-index";
constexpr const char* kCodeIndexFile = ".ballots-codes";

// A trustee's file: "trustee-K" and `suffix` (".public", ".key-proof", ...), K from 1.
constexpr const char* kTrusteePrefix = "trustee-";
std::string trustee_file(std::size_t trustee, std::string_view suffix);
// The endings of a trustee's own files.
constexpr const char* kPublicSuffix = ".public";
constexpr const char* kKeyProofSuffix = ".key-proof";
constexpr const char* kPartialSuffix = ".partial";
constexpr const char* kPartialProofSuffix = ".partial-proof";
constexpr const char* kCommitmentHashSuffix = ".commitment-hash";
constexpr const char* kCommitmentsSuffix = ".commitments";
constexpr const char* kCommitmentProofsSuffix = ".commitment-proofs";
// Written once the trustee has checked the shares sent to it: only its receiver can open a
// share, so without it nobody else knows whether the trustee holds its shares.
constexpr const char* kSharesCheckedSuffix = ".shares-checked";
// Followed by the other trustee's index.
constexpr const char* kComplaintOfSuffix = ".complaint-";
constexpr const char* kRevealToSuffix = ".reveal-";
constexpr const char* kShareForSuffix = ".share-for-";

// The limits of an election.
constexpr std::int32_t kMostOptions = 100000;
constexpr std::int32_t kMostTrustees = 1000;

// A ballot line: the ballot, a space, its proof.
struct BallotLine {
  std::string ballot;
  std::string proof;
};
// Cuts `line` after its ballot's tokens: "" or why it is no ballot line of an election of
// `options` options and `version` (a CR at its end, an empty line, a count of tokens that is
// not the election's).
std::string cut_ballot_line(const std::string& line, std::size_t options,
                            const RecordVersion& version, BallotLine& parts);
// The ballot's tokens at the start of a line that may go on after them (an audited line: the
// ballot, its proof and its audit text).
std::string leading_ballot(const std::string& line, std::size_t options);

// A value of the record that was read with the election and is judged where it is used, so
// that a step refuses in the order it looks at the record: its fault, if any, is thrown there.
template <class Value>
class Declared {
 public:
  Declared(Value value, std::optional<Verdict> fault)
      : value_(std::move(value)), fault_(std::move(fault)) {}
  // The value; throws its fault (a Refusal) when it could not be read.
  const Value& get() const {
    if (fault_) throw Refusal{*fault_};
    return value_;
  }
  const std::optional<Verdict>& fault() const { return fault_; }

 private:
  Value value_;
  std::optional<Verdict> fault_;
};

// The election a record folder declares, read once.
struct Election {
  std::string params;
  std::int32_t options = 0;
  const RecordVersion* version = &RecordVersion::first();
  std::string election_id;                         // version 2's; "" for version 1
  std::optional<Declared<std::string>> joint_key;  // when the election is open
  std::optional<Declared<std::size_t>> trustees;   // when the record declares a count
  std::optional<Declared<std::size_t>> threshold;  // in an election of t of n trustees
};

// The one line of `name` in `folder` (at `path`), at most `largest` bytes: a missing file is
// ECTALLY_E_STEP ("NAME: missing from PATH"), one that cannot be read ECTALLY_E_READ.
std::optional<Verdict> read_line(const RecordFolder& folder, const std::string& path,
                                 const std::string& name, std::size_t largest, std::string& line);

// The files that describe an election, as found in a folder, each read as one line: what they
// hold is judged by the reader that asked, the verifier's checks and the steps wording their
// faults each their own way. `election_id` is read only when there is a `version` file.
struct DescriptionFiles {
  ArtifactText version;
  ArtifactText election_id;
  ArtifactText params;
  ArtifactText option_count;
};
// The most bytes each reader takes of the files whose sizes it words.
struct DescriptionSizes {
  std::size_t params;
  std::size_t version;
};
DescriptionFiles read_description(const RecordFolder& folder, const DescriptionSizes& sizes);

// The election of a folder that holds params: each file read strictly, a fault thrown as a
// Refusal naming the file and line, except those of the lines judged where they are used.
Election read_election(const RecordFolder& folder, const std::string& path);

}  // namespace ectally::record
