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

// "" for a proof that holds; otherwise ECTALLY_E_PROOF with `what` and the problem.
Verdict failed_proof(const std::string& what, const std::string& problem);

// The lines of a text of one item per line; a final line feed ends the last line.
std::vector<std::string_view> lines_of(std::string_view text);

// One trustee's key proof check: "" or what fails, for trustee `trustee` (from 1).
using KeyProofCheck =
    std::function<std::string(std::size_t trustee, const std::vector<Point>& public_line,
                              const std::vector<proof::Scalar>& proof)>;

// combpk of the public lines, one per line, after every line's key proof, in the same order in
// `key_proofs`, holds under `verify` and no A1 repeats.
Verdict checked_joint_key(const char* params, const char* public_lines, const char* key_proofs,
                          Text& text, const KeyProofCheck& verify);

// The first point token pair of a line (a public line's A1), as written.
std::string_view first_pair(std::string_view line);

}  // namespace ectally
