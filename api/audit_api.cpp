// The calls of ectally_audit.h, on the boundary of the proof calls (api/proof_call.h).
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/call_arguments.h"
#include "api/proof_call.h"
#include "ectally_audit.h"
#include "proof/ballot_audit.h"
#include "proof/election_id.h"
#include "proof/result_check.h"

namespace ectally {
namespace {

// The election id, or "" for version 1 (NULL); refused when it is not one as written.
std::string_view optional_election_id(const char* id, const char* routine) {
  // NULL skips the check altogether, while an id that is given has to pass it. The view returned
  // points at the caller's own characters, so they must outlive its use.
  if (id == nullptr) return {};
  const std::string problem = proof::election_id_problem(id);
  if (!problem.empty())
    throw Refusal{{ECTALLY_E_INVALID, std::string(routine) + ": election_id: " + problem}};
  return id;
}

// A copy the caller releases with ectally_free, or NULL when memory runs out.
char* copy_out(const Text& text) {
  // The extra byte is for the closing NUL, which c_str() supplies to the copy.
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace
}  // namespace ectally

using ectally::require_text;
using ectally::Text;
using ectally::Verdict;

extern "C" ectally_status ectally_enc_audited(const char* params, const char* election_id,
                                              const char* joint_key, int32_t choice,
                                              int32_t option_count, char** ballot, char** proof,
                                              char** audit, ectally_error* error) {
  // The boundary call below looks after the ballot and the proof only, so a NULL audit is caught
  // here, and the two other outputs are set to NULL as far as the caller gave them.
  if (audit == nullptr) {
    if (ballot != nullptr) *ballot = nullptr;
    if (proof != nullptr) *proof = nullptr;
    ectally::fill(error, ECTALLY_E_NULL_ARGUMENT, "enc: audit is NULL");
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *audit = nullptr;
  // Declared outside the lambda because the boundary call hands over two texts and this is the
  // third: it is filled inside and copied out once the call has succeeded.
  Text audit_text;
  const ectally_status status = ectally::safe_call_pair(
      "enc", ballot, proof, "proof", error, [&](Text& text, Text& proof_text) {
        const std::string_view id = ectally::optional_election_id(election_id, "enc");
        ectally::Curve curve;
        const auto election = ectally::election_of(require_text(params, "enc", "params"),
                                                   require_text(joint_key, "enc", "joint_key"),
                                                   ectally::require_options(option_count, "enc"));
        ectally::proof::AuditableBallot made =
            ectally::proof::enc_for_audit(curve, election, id, choice);
        text = std::move(made.ballot);
        proof_text = std::move(made.proof);
        audit_text = std::move(made.audit);
        // The texts are in place by now, yet the call's result is what this check of the finished
        // ballot says: a refusal here still makes the call fail.
        return ectally::proof::without_infinity(text, ectally::proof::PointNames::kCiphertexts);
      });
  // On this way out *audit is still NULL, as set above.
  if (status != ECTALLY_OK) return status;
  *audit = ectally::copy_out(audit_text);
  // The caller gets three texts or none: when the last copy fails, the two already handed over are
  // released and set back to NULL.
  if (*audit == nullptr) {
    ectally_free(*ballot);
    ectally_free(*proof);
    *ballot = *proof = nullptr;
    ectally::fill(error, ECTALLY_E_OUT_OF_MEMORY, "enc: Out of space");
    return ECTALLY_E_OUT_OF_MEMORY;
  }
  return status;
}

extern "C" ectally_status ectally_audit_ballot(const char* params, const char* election_id,
                                               const char* joint_key, const char* ballot_line,
                                               const char* audit, int32_t option_count,
                                               int32_t* choice, ectally_error* error) {
  // Set before anything can be refused and overwritten only after the audit has held, so a caller
  // that ignores the status reads -1 and not a stale choice.
  if (choice != nullptr) *choice = -1;
  return ectally::verdict_call("audit_ballot", error, [&]() -> Verdict {
    const char* line = require_text(ballot_line, "audit_ballot", "ballot_line");
    const char* audit_text = require_text(audit, "audit_ballot", "audit");
    // Looked at after the two texts, so a call with several NULL arguments is told about the line
    // or the audit first.
    if (choice == nullptr) return {ECTALLY_E_NULL_ARGUMENT, "audit_ballot: choice is NULL"};
    const std::string_view id = ectally::optional_election_id(election_id, "audit_ballot");
    ectally::Curve curve(ectally::Seeding::at_first_draw);
    const auto election =
        ectally::election_of(require_text(params, "audit_ballot", "params"),
                             require_text(joint_key, "audit_ballot", "joint_key"),
                             ectally::require_options(option_count, "audit_ballot"));
    const ectally::proof::AuditOutcome outcome =
        ectally::proof::check_audit(curve, election, id, line, audit_text);
    if (!outcome.problem.empty()) {
      // Two failures are kept apart: an audit that could not be read is ECTALLY_E_INVALID, one
      // that was read but did not hold is ECTALLY_E_PROOF.
      return {outcome.unreadable ? ECTALLY_E_INVALID : ECTALLY_E_PROOF,
              "audit_ballot: " + outcome.problem};
    }
    *choice = outcome.choice;
    return {};
  });
}
