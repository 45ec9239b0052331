#include "api/proof_call.h"

#include <map>

#include "api/artifact_check.h"
#include "api/call_arguments.h"
#include "election/operations.h"
#include "group/group.h"
#include "proof/election_id.h"
#include "proof/result_check.h"
#include "proof/strict_text.h"

namespace ectally {

namespace {

std::string_view require_election_id(const char* id, const char* routine) {
  const std::string_view text = require_text(id, routine, "election_id");
  const std::string problem = proof::election_id_problem(text);
  if (!problem.empty())
    throw Refusal{{ECTALLY_E_INVALID, std::string(routine) + ": election_id: " + problem}};
  return text;
}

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
  out.a1 =
      valid_points(ECTALLY_PUBLIC_LINE, require_text(public_line, kRoutine, "public_line"), 0)[0];
  out.sums =
      valid_points(ECTALLY_AGGREGATE, require_text(aggregate, kRoutine, "aggregate"), option_count);
  out.entries =
      valid_points(ECTALLY_PARTIAL, require_text(partial, kRoutine, "partial"), option_count);
  out.scalars = proof_scalars(require_text(proof, kRoutine, "proof"),
                              proof::partial_proof_scalars(options), "partial proof");
  return out;
}

Verdict failed_proof(const std::string& what, const std::string& problem) {
  if (problem.empty()) return {};
  return {ECTALLY_E_PROOF, what + ": " + problem};
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view first_pair(std::string_view line) {
  const std::size_t space = line.find(' ');
  return space == std::string_view::npos ? line : line.substr(0, line.find(' ', space + 1));
}

Verdict checked_joint_key(const char* params, const char* public_lines, const char* key_proofs,
                          Text& text, const KeyProofCheck& verify) {
  const auto lines = lines_of(require_text(public_lines, "combpk", "public_lines"));
  const auto proofs = lines_of(require_text(key_proofs, "combpk", "key_proofs"));
  if (lines.empty()) return {ECTALLY_E_INVALID, "combpk: no public line"};
  if (proofs.size() != lines.size()) {
    return {ECTALLY_E_INVALID, "combpk: " + std::to_string(lines.size()) + " public lines but " +
                                   std::to_string(proofs.size()) + " key proofs"};
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = "public line " + std::to_string(i + 1);
    const std::string line(lines[i]);
    std::vector<Point> points;
    Verdict verdict = check_artifact(ECTALLY_PUBLIC_LINE, line.c_str(), 0, &points);
    if (verdict.status != ECTALLY_OK) return {verdict.status, name + ": " + verdict.message};
    const auto scalars = proof_scalars(proofs[i], proof::kKeyProofScalars,
                                       ("key proof " + std::to_string(i + 1)).c_str());
    verdict = failed_proof(name + ": its key proof does not hold", verify(i + 1, points, scalars));
    if (verdict.status != ECTALLY_OK) return verdict;
  }
  // A copy of one trustee's line would leave that trustee alone holding the joint key's
  // secret. Version 1's key proofs do not name the trustee, so the copy's proof holds too;
  // version 2's do, yet no A1 may repeat either way.
  std::map<std::string_view, std::size_t> by_a1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto [at, first] = by_a1.emplace(first_pair(lines[i]), i);
    if (first) continue;
    const std::size_t j = at->second;
    return {ECTALLY_E_PROOF, "public line " + std::to_string(i + 1) + ": the same " +
                                 (lines[j] == lines[i] ? "public line" : "A1") +
                                 " as public line " + std::to_string(j + 1) +
                                 ": a copy of that trustee's key"};
  }
  TextTokens params_stream(params, "params");
  TextTokens lines_stream(public_lines, "public_lines");
  text = combpk(params_stream, lines_stream, Seeding::at_first_draw);
  return proof::without_infinity(text, proof::PointNames::kJointKey);
}

}  // namespace ectally
