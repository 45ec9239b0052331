#pragma once
// What the proving and verifying calls of every version share: strict reading of their
// arguments, refusals as verdicts, and the boundary of a call with two results or none.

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
#include "proof/proofs.h"

namespace ectally {

void require_valid(ectally_artifact kind, const char* text, std::int32_t option_count);

// The points of a text read strictly; each is decompressed once, by the check.
std::vector<Point> valid_points(ectally_artifact kind, const char* text, std::int32_t option_count);

// The option count as a size; ECTALLY_E_ARGUMENT below 1.
std::size_t require_options(std::int32_t option_count, const char* routine);

// A proof's scalars read strictly; ECTALLY_E_INVALID naming `name` and the token.
std::vector<proof::Scalar> proof_scalars(std::string_view text, std::size_t count,
                                         const char* name);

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

// Runs a call's body: a refusal is its verdict.
template <class Body>
Verdict refusing(Body&& body) {
  try {
    return body();
  } catch (Refusal& refusal) {
    return std::move(refusal.verdict);
  }
}

// A safe call with two results, such as a ballot and its proof: both are handed over, or
// neither.
template <class Operation>
ectally_status safe_call_pair(const char* routine, char** first, char** second,
                              const char* second_name, ectally_error* error,
                              Operation&& operation) noexcept {
  if (second == nullptr) {
    if (first != nullptr) *first = nullptr;
    fill(error, ECTALLY_E_NULL_ARGUMENT, {routine, ": ", second_name, " is NULL"});
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *second = nullptr;
  char* copy = nullptr;
  const ectally_status status = safe_call(routine, first, error, [&](Text& text) {
    Text second_text;
    const Verdict verdict = refusing([&] { return operation(text, second_text); });
    if (verdict.status == ECTALLY_OK) copy = toCharStr(second_text);
    return verdict;
  });
  // The first result could not be handed over after the second was copied: that copy goes.
  if (status != ECTALLY_OK) {
    ectally_free(copy);
    return status;
  }
  *second = copy;
  return status;
}

// A call whose only answer is its status.
template <class Check>
ectally_status verdict_call(const char* routine, ectally_error* error, Check&& check) {
  char* unused = nullptr;
  const ectally_status status =
      safe_call(routine, &unused, error, [&](Text&) { return refusing(check); });
  ectally_free(unused);
  return status;
}

}  // namespace ectally
