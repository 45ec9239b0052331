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
#include "proof/proofs.h"

namespace ectally {

// A refusal on the way through a call: the verdict it ends with.
struct Refusal {
  Verdict verdict;
};

void require_valid(ectally_artifact kind, const char* text, std::int32_t option_count);

// The points of a text read strictly; each is decompressed once, by the check.
std::vector<Point> valid_points(ectally_artifact kind, const char* text, std::int32_t option_count);

// The option count as a size; ECTALLY_E_ARGUMENT below 1.
std::size_t require_options(std::int32_t option_count, const char* routine);

// A proof's scalars read strictly; ECTALLY_E_INVALID naming `name` and the token.
std::vector<proof::Scalar> proof_scalars(std::string_view text, std::size_t count,
                                         const char* name);

// The election named by the parameters and, when given, the joint key.
proof::Election election_of(const Curve& curve, const char* params, const char* joint_key,
                            std::size_t option_count);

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
                              Operation&& operation) {
  if (second == nullptr) {
    if (first != nullptr) *first = nullptr;
    fill(error, ECTALLY_E_NULL_ARGUMENT, std::string(routine) + ": " + second_name + " is NULL");
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *second = nullptr;
  Text second_text;
  const ectally_status status = safe_call(routine, first, error, [&](Text& text) {
    return refusing([&] { return operation(text, second_text); });
  });
  if (status != ECTALLY_OK) return status;
  auto* copy = static_cast<char*>(std::malloc(second_text.size() + 1));
  if (copy == nullptr) {
    ectally_free(*first);
    *first = nullptr;
    fill(error, ECTALLY_E_OUT_OF_MEMORY, std::string(routine) + ": Out of space");
    return ECTALLY_E_OUT_OF_MEMORY;
  }
  std::memcpy(copy, second_text.c_str(), second_text.size() + 1);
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
