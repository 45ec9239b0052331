/*
 * Turns the raw C arguments of proving and verifying calls into checked values, and throws a
 * Refusal with a status and a message at the first rule that is broken. proof_version settles the
 * options, while the two read_ functions combine the smaller helpers: option count first, then the
 * election, then the artifacts. The count comes first because the later checks are made against
 * it. No state is shared between calls, but the election id is returned as a view of the host's
 * text, which must outlive it.
 */
#include "api/proof_call.h"

#include "api/artifact_check.h"
#include "api/call_arguments.h"
#include "group/group.h"
#include "proof/election_id.h"
#include "proof/strict_text.h"

namespace ectally {

namespace {

// A null id is left to require_text; an id that is present but malformed gets ECTALLY_E_INVALID,
// with the wording of election_id_problem, where an empty string means no problem.
std::string_view require_election_id(const char* id, const char* routine) {
  const std::string_view text = require_text(id, routine, "election_id");
  const std::string problem = proof::election_id_problem(text);
  if (!problem.empty())
    throw Refusal{{ECTALLY_E_INVALID, std::string(routine) + ": election_id: " + problem}};
  return text;
}

// Indexes start at 1. Testing before the cast matters: -1 as a std::size_t would become a huge
// index.
std::size_t require_trustee(std::int32_t trustee, const char* routine) {
  if (trustee < 1)
    throw Refusal{{ECTALLY_E_ARGUMENT, std::string(routine) + ": the trustee index is below 1"}};
  return static_cast<std::size_t>(trustee);
}

[[noreturn]] void refuse_option(const char* routine, const std::string& problem) {
  throw Refusal{{ECTALLY_E_ARGUMENT, std::string(routine) + ": options: " + problem}};
}

constexpr ectally_proof_options kProofDefaults = ECTALLY_PROOF_OPTIONS_INIT;

}  // namespace

// Versions 0 and 1 give the same result. Fields that do not belong to the chosen version are
// refused, not ignored: version 1 with trustee 3 ends in "version 1 takes no trustee index".
ProofVersion proof_version(const ectally_proof_options* options, const char* routine,
                           TakesTrustee takes_trustee) {
  const ectally_proof_options chosen = options_or_defaults(options, kProofDefaults, routine);
  ProofVersion version;
  if (chosen.version == 0 || chosen.version == 1) {
    if (chosen.election_id != nullptr) refuse_option(routine, "version 1 takes no election id");
    if (chosen.trustee != 0) refuse_option(routine, "version 1 takes no trustee index");
    return version;
  }
  if (chosen.version != 2) {
    refuse_option(routine, "version " + std::to_string(chosen.version) +
                               ", which this library does not know");
  }
  // In the order the version-2 calls have always read them: the id first, then the trustee.
  version.second = true;
  version.election_id = require_election_id(chosen.election_id, routine);
  if (takes_trustee == TakesTrustee::kYes) {
    version.trustee = require_trustee(chosen.trustee, routine);
  } else if (chosen.trustee != 0) {
    refuse_option(routine, "this call takes no trustee index");
  }
  return version;
}

void require_valid(ectally_artifact kind, const char* text, std::int32_t option_count) {
  Verdict verdict = check_artifact(kind, text, option_count);
  if (verdict.status != ECTALLY_OK) throw Refusal{std::move(verdict)};
}

// Points gathered before a failure are dropped with the local vector, so a caller never sees part
// of a list.
std::vector<Point> valid_points(ectally_artifact kind, const char* text,
                                std::int32_t option_count) {
  std::vector<Point> points;
  Verdict verdict = check_artifact(kind, text, option_count, &points);
  if (verdict.status != ECTALLY_OK) throw Refusal{std::move(verdict)};
  return points;
}

std::size_t require_options(std::int32_t option_count, const char* routine) {
  if (option_count < 1)
    throw Refusal{{ECTALLY_E_ARGUMENT, std::string(routine) + ": the option count is below 1"}};
  return static_cast<std::size_t>(option_count);
}

proof::Election election_of(const char* params, const char* joint_key, std::size_t option_count) {
  const CheckContext context;
  // A string_view must not be built from a null pointer, hence the test; read_election then gets a
  // null pointer for "no joint key", which stays distinct from an empty one.
  const std::string_view joint = joint_key == nullptr ? std::string_view() : joint_key;
  return proof::read_election(context.curve, params, joint_key == nullptr ? nullptr : &joint,
                              option_count);
}

void read_dec_arguments(const char* params, const char* joint_key, const char* secret,
                        const char* aggregate, std::int32_t option_count, proof::Election& election,
                        SecretScalar& x, std::vector<Point>& sums) {
  const std::size_t options = require_options(option_count, "dec");
  election = election_of(require_text(params, "dec", "params"),
                         require_text(joint_key, "dec", "joint_key"), options);
  // The line must pass its check before the last step, which takes a fixed kSecretLineLength
  // characters without looking for the end of the text.
  const char* secret_line = require_text(secret, "dec", "secret");
  require_valid(ECTALLY_SECRET_LINE, secret_line, 0);
  sums = valid_points(ECTALLY_AGGREGATE, require_text(aggregate, "dec", "aggregate"), option_count);
  read_radix64({secret_line, kSecretLineLength}, x);
}

PartialArguments read_partial_arguments(const char* params, const char* joint_key,
                                        const char* public_line, const char* aggregate,
                                        const char* partial, const char* proof,
                                        std::int32_t option_count) {
  constexpr const char* kRoutine = "verify_partial";
  PartialArguments out;
  const std::size_t options = require_options(option_count, kRoutine);
  out.election = election_of(require_text(params, kRoutine, "params"),
                             require_text(joint_key, kRoutine, "joint_key"), options);
  // Taking element 0 relies on an accepted public line giving a point; a refused line throws
  // before the index is applied.
  out.a1 =
      valid_points(ECTALLY_PUBLIC_LINE, require_text(public_line, kRoutine, "public_line"), 0)[0];
  out.sums =
      valid_points(ECTALLY_AGGREGATE, require_text(aggregate, kRoutine, "aggregate"), option_count);
  out.entries =
      valid_points(ECTALLY_PARTIAL, require_text(partial, kRoutine, "partial"), option_count);
  // The number of scalars to expect follows from the option count, so this needs the checked
  // `options`.
  out.scalars = proof_scalars(require_text(proof, kRoutine, "proof"),
                              proof::partial_proof_scalars(options), "partial proof");
  return out;
}

}  // namespace ectally
