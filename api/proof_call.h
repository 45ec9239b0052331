#pragma once
// What the proving and verifying calls of every version share: their options, and strict
// reading of their arguments, each refusal thrown as a Refusal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/safe_call.h"
#include "ectally_proof.h"
#include "group/curve.h"
#include "group/secret_scalar.h"
#include "proof/artifact_text.h"
#include "proof/joint_key_check.h"
#include "proof/proofs.h"

namespace ectally {

// The options of a proving or verifying call, read and checked: the version of its proofs and,
// for version 2, the election id and (for a call that takes one) the trustee's index.
struct ProofVersion {
  bool second = false;
  std::string_view election_id;
  std::size_t trustee = 0;
};
enum class TakesTrustee { kNo, kYes };
ProofVersion proof_version(const ectally_proof_options* options, const char* routine,
                           TakesTrustee takes_trustee);

void require_valid(ectally_artifact kind, const char* text, std::int32_t option_count);

// The points of a text read strictly; each is decompressed once, by the check.
std::vector<Point> valid_points(ectally_artifact kind, const char* text, std::int32_t option_count);

// The option count as a size; ECTALLY_E_ARGUMENT below 1.
std::size_t require_options(std::int32_t option_count, const char* routine);

using proof::proof_scalars;

// The election named by the parameters and, when given, the joint key.
proof::Election election_of(const char* params, const char* joint_key, std::size_t option_count);

// dec's arguments read strictly, for a partial decryption proof of either version: the
// election, the trustee's secret x1 and the aggregate's points. No message names the secret.
void read_dec_arguments(const char* params, const char* joint_key, const char* secret,
                        const char* aggregate, std::int32_t option_count, proof::Election& election,
                        SecretScalar& x, std::vector<Point>& sums);

// A partial decryption proof's arguments read strictly, for either version.
struct PartialArguments {
  proof::Election election;
  Point a1;
  std::vector<Point> sums;
  std::vector<Point> entries;
  std::vector<proof::Scalar> scalars;
};
PartialArguments read_partial_arguments(const char* params, const char* joint_key,
                                        const char* public_line, const char* aggregate,
                                        const char* partial, const char* proof,
                                        std::int32_t option_count);

using proof::checked_joint_key;
using proof::failed_proof;
using proof::first_pair;
using proof::KeyProofCheck;
using proof::lines_of;

}  // namespace ectally
