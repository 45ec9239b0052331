#pragma once
// The names of the record's files that the verifier's checks read, each written once here.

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

// The endings of a trustee's own files, after "trustee-K.".
inline constexpr char kPublic[] = "public";
inline constexpr char kKeyProof[] = "key-proof";
inline constexpr char kPartial[] = "partial";
inline constexpr char kPartialProof[] = "partial-proof";

}  // namespace ectally::record::files
