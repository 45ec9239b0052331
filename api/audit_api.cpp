// The calls of ectally_audit.h, on the safe calls' boundary.
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/artifact_check.h"
#include "api/call_arguments.h"
#include "api/result_check.h"
#include "api/safe_call.h"
#include "ectally_audit.h"
#include "proof/ballot_audit.h"
#include "proof/election_id.h"

namespace {

// The election of the parameters and the joint key, read strictly; a verdict when either is
// refused.
ectally::Verdict read_election(const char* params, const char* joint_key, std::int32_t option_count,
                               ectally::proof::Election& election) {
  if (option_count < 1) return {ECTALLY_E_ARGUMENT, "the option count is below 1"};
  std::vector<ectally::Point> points;
  ectally::Verdict verdict = ectally::check_artifact(ECTALLY_PARAMS, params, 0, &points);
  if (verdict.status != ECTALLY_OK) return verdict;
  election.g = points[0];
  election.h = points[1];
  verdict = ectally::check_artifact(ECTALLY_JOINT_KEY, joint_key, 0, &points);
  if (verdict.status != ECTALLY_OK) return verdict;
  election.joint = points[0];
  election.option_count = static_cast<std::size_t>(option_count);
  return {};
}

// The election id, or "" for version 1 (NULL); a verdict when it is not one as written.
ectally::Verdict read_election_id(const char* id, std::string_view& into) {
  into = {};
  if (id == nullptr) return {};
  const std::string problem = ectally::proof::election_id_problem(id);
  if (!problem.empty()) return {ECTALLY_E_INVALID, "election_id: " + problem};
  into = id;
  return {};
}

ectally::Verdict named(const char* routine, ectally::Verdict verdict) {
  if (verdict.status != ECTALLY_OK) verdict.message = std::string(routine) + ": " + verdict.message;
  return verdict;
}

// A copy the caller releases with ectally_free, or NULL when memory runs out.
char* copy_out(const ectally::Text& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

extern "C" ectally_status ectally_enc_audited(const char* params, const char* election_id,
                                              const char* joint_key, int32_t choice,
                                              int32_t option_count, char** ballot, char** proof,
                                              char** audit, ectally_error* error) {
  if (proof == nullptr || audit == nullptr) {
    if (ballot != nullptr) *ballot = nullptr;
    if (proof != nullptr) *proof = nullptr;
    if (audit != nullptr) *audit = nullptr;
    ectally::fill(error, ECTALLY_E_NULL_ARGUMENT,
                  proof == nullptr ? "enc: proof is NULL" : "enc: audit is NULL");
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *proof = nullptr;
  *audit = nullptr;
  ectally::Text proof_text;
  ectally::Text audit_text;
  const ectally_status status =
      ectally::safe_call("enc", ballot, error, [&](ectally::Text& text) -> ectally::Verdict {
        const char* params_text = ectally::require_text(params, "enc", "params");
        const char* key_text = ectally::require_text(joint_key, "enc", "joint_key");
        std::string_view id;
        ectally::Verdict verdict = named("enc", read_election_id(election_id, id));
        if (verdict.status != ECTALLY_OK) return verdict;
        ectally::Curve curve;
        ectally::proof::Election election(curve);
        verdict = named("enc", read_election(params_text, key_text, option_count, election));
        if (verdict.status != ECTALLY_OK) return verdict;
        ectally::proof::AuditableBallot made =
            ectally::proof::enc_for_audit(curve, election, id, choice);
        text = std::move(made.ballot);
        proof_text = std::move(made.proof);
        audit_text = std::move(made.audit);
        return ectally::without_infinity(text, ectally::PointNames::kCiphertexts);
      });
  if (status != ECTALLY_OK) return status;
  *proof = copy_out(proof_text);
  *audit = copy_out(audit_text);
  if (*proof == nullptr || *audit == nullptr) {
    ectally_free(*ballot);
    ectally_free(*proof);
    ectally_free(*audit);
    *ballot = *proof = *audit = nullptr;
    ectally::fill(error, ECTALLY_E_OUT_OF_MEMORY, "enc: Out of space");
    return ECTALLY_E_OUT_OF_MEMORY;
  }
  return status;
}

extern "C" ectally_status ectally_audit_ballot(const char* params, const char* election_id,
                                               const char* joint_key, const char* ballot_line,
                                               const char* audit, int32_t option_count,
                                               int32_t* choice, ectally_error* error) {
  if (choice != nullptr) *choice = -1;
  char* unused = nullptr;
  const ectally_status status =
      ectally::safe_call("audit_ballot", &unused, error, [&](ectally::Text&) -> ectally::Verdict {
        const char* params_text = ectally::require_text(params, "audit_ballot", "params");
        const char* key_text = ectally::require_text(joint_key, "audit_ballot", "joint_key");
        const char* line = ectally::require_text(ballot_line, "audit_ballot", "ballot_line");
        const char* audit_text = ectally::require_text(audit, "audit_ballot", "audit");
        if (choice == nullptr) return {ECTALLY_E_NULL_ARGUMENT, "audit_ballot: choice is NULL"};
        std::string_view id;
        ectally::Verdict verdict = named("audit_ballot", read_election_id(election_id, id));
        if (verdict.status != ECTALLY_OK) return verdict;
        ectally::Curve curve(ectally::Seeding::at_first_draw);
        ectally::proof::Election election(curve);
        verdict =
            named("audit_ballot", read_election(params_text, key_text, option_count, election));
        if (verdict.status != ECTALLY_OK) return verdict;
        const ectally::proof::AuditOutcome outcome =
            ectally::proof::check_audit(curve, election, id, line, audit_text);
        if (!outcome.problem.empty()) {
          return {outcome.unreadable ? ECTALLY_E_INVALID : ECTALLY_E_PROOF,
                  "audit_ballot: " + outcome.problem};
        }
        *choice = outcome.choice;
        return {};
      });
  ectally_free(unused);
  return status;
}
