#pragma once
// The names of the record's files that the verifier and the dealing's reader read, each written
// once here.

#include <cstddef>
#include <string>

namespace ectally::record::files {

inline constexpr char kVersion[] = "version";
inline constexpr char kElectionId[] = "election-id";
inline constexpr char kParams[] = "params";
inline constexpr char kOptionCount[] = "option-count";
inline constexpr char kTrusteeCount[] = "trustee-count";
inline constexpr char kJointKey[] = "joint-key";
inline constexpr char kBallots[] = "ballots";
inline constexpr char kAggregate[] = "aggregate";
inline constexpr char kTally[] = "tally";
inline constexpr char kAudited[] = "audited";
// A t-of-n record's own.
inline constexpr char kThreshold[] = "threshold";
inline constexpr char kQualified[] = "qualified";
inline constexpr char kCombinedPartial[] = "combined-partial";
inline constexpr char kLeftOut[] = "left-out";

// The endings of a trustee's own files, after "trustee-K.".
inline constexpr char kPublic[] = "public";
inline constexpr char kKeyProof[] = "key-proof";
inline constexpr char kPartial[] = "partial";
inline constexpr char kPartialProof[] = "partial-proof";
inline constexpr char kCommitmentHash[] = "commitment-hash";
inline constexpr char kCommitments[] = "commitments";
inline constexpr char kCommitmentProofs[] = "commitment-proofs";
inline constexpr char kSharesChecked[] = "shares-checked";
// Followed by the other trustee's index.
inline constexpr char kComplaintOf[] = "complaint-";
inline constexpr char kRevealTo[] = "reveal-";
inline constexpr char kShareFor[] = "share-for-";

}  // namespace ectally::record::files
