// The proving and verifying calls of ectally_proof.h, on the safe calls' boundary: every input
// is read strictly first, and every exception becomes a status and a message.
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/artifact_check.h"
#include "api/call_arguments.h"
#include "api/result_check.h"
#include "api/safe_call.h"
#include "ectally_proof.h"
#include "election/operations.h"
#include "group/group.h"
#include "proof/proofs.h"
#include "proof/strict_text.h"
#include "record/record.h"
#include "record/record_files.h"

namespace ectally {
namespace {

// A refusal on the way through a call: the verdict it ends with.
struct Refusal {
  Verdict verdict;
};

void require_valid(ectally_artifact kind, const char* text, std::int32_t option_count) {
  Verdict verdict = check_artifact(kind, text, option_count);
  if (verdict.status != ECTALLY_OK) throw Refusal{std::move(verdict)};
}

// The points of a text read strictly; each is decompressed once, by the check.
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

std::vector<proof::Scalar> proof_scalars(std::string_view text, std::size_t count,
                                         const char* name) {
  std::vector<proof::Scalar> scalars;
  const std::string problem = proof::read_scalar_text(text, count, scalars);
  if (!problem.empty()) throw Refusal{{ECTALLY_E_INVALID, std::string(name) + ": " + problem}};
  return scalars;
}

// The election named by the parameters and, when given, the joint key.
proof::Election election_of(const char* params, const char* joint_key, std::size_t option_count) {
  proof::Election election;
  const std::vector<Point> g_h = valid_points(ECTALLY_PARAMS, params, 0);
  election.g = g_h[0];
  election.h = g_h[1];
  if (joint_key != nullptr) election.joint = valid_points(ECTALLY_JOINT_KEY, joint_key, 0)[0];
  election.option_count = option_count;
  return election;
}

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

Verdict failed_proof(const std::string& what, const std::string& problem) {
  if (problem.empty()) return {};
  return {ECTALLY_E_PROOF, what + ": " + problem};
}

// The lines of a text of one item per line; a final line feed ends the last line.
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

// The first point token pair of a line (a public line's A1), as written.
std::string_view first_pair(std::string_view line) {
  const std::size_t space = line.find(' ');
  return space == std::string_view::npos ? line : line.substr(0, line.find(' ', space + 1));
}

}  // namespace
}  // namespace ectally

using ectally::Curve;
using ectally::Point;
using ectally::require_text;
using ectally::Text;
using ectally::Verdict;

extern "C" {

ectally_status ectally_keygen_proved(const char* params, char** share, char** proof,
                                     ectally_error* error) {
  return ectally::safe_call_pair(
      "keygen", share, proof, "proof", error, [&](Text& text, Text& proof_text) {
        Curve curve;
        const auto election =
            ectally::election_of(require_text(params, "keygen", "params"), nullptr, 0);
        ectally::proof::ProvedText proved = ectally::proof::keygen_with_proof(curve, election);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        return ectally::without_infinity(text, ectally::PointNames::kPublicLine);
      });
}

ectally_status ectally_verify_key(const char* params, const char* public_line, const char* proof,
                                  ectally_error* error) {
  return ectally::verdict_call("verify_key", error, [&] {
    Curve curve(ectally::Seeding::at_first_draw);
    const auto election =
        ectally::election_of(require_text(params, "verify_key", "params"), nullptr, 0);
    const auto line = ectally::valid_points(
        ECTALLY_PUBLIC_LINE, require_text(public_line, "verify_key", "public_line"), 0);
    const auto scalars = ectally::proof_scalars(require_text(proof, "verify_key", "proof"),
                                                ectally::proof::kKeyProofScalars, "key proof");
    return ectally::failed_proof("key proof",
                                 ectally::proof::verify_key_proof(curve, election, line, scalars));
  });
}

ectally_status ectally_combpk_checked(const char* params, const char* public_lines,
                                      const char* key_proofs, char** result, ectally_error* error) {
  return ectally::safe_call("combpk", result, error, [&](Text& text) {
    return ectally::refusing([&]() -> Verdict {
      Curve curve(ectally::Seeding::at_first_draw);
      const auto election =
          ectally::election_of(require_text(params, "combpk", "params"), nullptr, 0);
      const auto lines = ectally::lines_of(require_text(public_lines, "combpk", "public_lines"));
      const auto proofs = ectally::lines_of(require_text(key_proofs, "combpk", "key_proofs"));
      if (lines.empty()) return {ECTALLY_E_INVALID, "combpk: no public line"};
      if (proofs.size() != lines.size()) {
        return {ECTALLY_E_INVALID, "combpk: " + std::to_string(lines.size()) +
                                       " public lines but " + std::to_string(proofs.size()) +
                                       " key proofs"};
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string name = "public line " + std::to_string(i + 1);
        const std::string line(lines[i]);
        std::vector<Point> points;
        Verdict verdict = ectally::check_artifact(ECTALLY_PUBLIC_LINE, line.c_str(), 0, &points);
        if (verdict.status != ECTALLY_OK) return {verdict.status, name + ": " + verdict.message};
        const auto scalars = ectally::proof_scalars(proofs[i], ectally::proof::kKeyProofScalars,
                                                    ("key proof " + std::to_string(i + 1)).c_str());
        verdict = ectally::failed_proof(
            name + ": its key proof does not hold",
            ectally::proof::verify_key_proof(curve, election, points, scalars));
        if (verdict.status != ECTALLY_OK) return verdict;
      }
      // The key proofs do not name the trustee: a copy of one trustee's line and proof holds
      // too, and that trustee alone would hold the joint key's secret.
      std::map<std::string_view, std::size_t> by_a1;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [at, first] = by_a1.emplace(ectally::first_pair(lines[i]), i);
        if (first) continue;
        const std::size_t j = at->second;
        return {ECTALLY_E_PROOF, "public line " + std::to_string(i + 1) + ": the same " +
                                     (lines[j] == lines[i] ? "public line" : "A1") +
                                     " as public line " + std::to_string(j + 1) +
                                     ": a copy of that trustee's key"};
      }
      ectally::TextTokens params_stream(params, "params");
      ectally::TextTokens lines_stream(public_lines, "public_lines");
      text = ectally::combpk(params_stream, lines_stream, ectally::Seeding::at_first_draw);
      return ectally::without_infinity(text, ectally::PointNames::kJointKey);
    });
  });
}

ectally_status ectally_enc_proved(const char* params, const char* joint_key, int32_t choice,
                                  int32_t option_count, char** ballot, char** proof,
                                  ectally_error* error) {
  return ectally::safe_call_pair(
      "enc", ballot, proof, "proof", error, [&](Text& text, Text& proof_text) {
        Curve curve;
        const auto election = ectally::election_of(require_text(params, "enc", "params"),
                                                   require_text(joint_key, "enc", "joint_key"),
                                                   ectally::require_options(option_count, "enc"));
        ectally::proof::ProvedText proved = ectally::proof::enc_with_proof(curve, election, choice);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        return ectally::without_infinity(text, ectally::PointNames::kCiphertexts);
      });
}

ectally_status ectally_verify_ballot(const char* params, const char* joint_key, const char* ballot,
                                     const char* proof, int32_t option_count,
                                     ectally_error* error) {
  return ectally::verdict_call("verify_ballot", error, [&] {
    Curve curve(ectally::Seeding::at_first_draw);
    const std::size_t options = ectally::require_options(option_count, "verify_ballot");
    const auto election =
        ectally::election_of(require_text(params, "verify_ballot", "params"),
                             require_text(joint_key, "verify_ballot", "joint_key"), options);
    const auto points = ectally::valid_points(
        ECTALLY_BALLOT, require_text(ballot, "verify_ballot", "ballot"), option_count);
    const auto scalars =
        ectally::proof_scalars(require_text(proof, "verify_ballot", "proof"),
                               ectally::proof::ballot_proof_scalars(options), "ballot proof");
    return ectally::failed_proof(
        "ballot proof", ectally::proof::verify_ballot_proof(curve, election, points, scalars));
  });
}

ectally_status ectally_dec_proved(const char* params, const char* joint_key, const char* secret,
                                  const char* aggregate, int32_t option_count, char** partial,
                                  char** proof, ectally_error* error) {
  return ectally::safe_call_pair(
      "dec", partial, proof, "proof", error, [&](Text& text, Text& proof_text) {
        Curve curve;
        const std::size_t options = ectally::require_options(option_count, "dec");
        const auto election =
            ectally::election_of(require_text(params, "dec", "params"),
                                 require_text(joint_key, "dec", "joint_key"), options);
        const char* secret_line = require_text(secret, "dec", "secret");
        ectally::require_valid(ECTALLY_SECRET_LINE, secret_line, 0);
        const auto sums = ectally::valid_points(
            ECTALLY_AGGREGATE, require_text(aggregate, "dec", "aggregate"), option_count);
        ectally::SecretScalar x;
        ectally::read_radix64({secret_line, ectally::kSecretLineLength}, x);
        ectally::proof::ProvedText proved =
            ectally::proof::dec_with_proof(curve, election, x, sums);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        return ectally::without_infinity(text, ectally::PointNames::kPartials);
      });
}

ectally_status ectally_verify_partial(const char* params, const char* joint_key,
                                      const char* public_line, const char* aggregate,
                                      const char* partial, const char* proof, int32_t option_count,
                                      ectally_error* error) {
  return ectally::verdict_call("verify_partial", error, [&] {
    Curve curve(ectally::Seeding::at_first_draw);
    const std::size_t options = ectally::require_options(option_count, "verify_partial");
    const auto election =
        ectally::election_of(require_text(params, "verify_partial", "params"),
                             require_text(joint_key, "verify_partial", "joint_key"), options);
    const Point a1 = ectally::valid_points(
        ECTALLY_PUBLIC_LINE, require_text(public_line, "verify_partial", "public_line"), 0)[0];
    const auto sums = ectally::valid_points(
        ECTALLY_AGGREGATE, require_text(aggregate, "verify_partial", "aggregate"), option_count);
    const auto entries = ectally::valid_points(
        ECTALLY_PARTIAL, require_text(partial, "verify_partial", "partial"), option_count);
    const auto scalars =
        ectally::proof_scalars(require_text(proof, "verify_partial", "proof"),
                               ectally::proof::partial_proof_scalars(options), "partial proof");
    return ectally::failed_proof("partial proof", ectally::proof::verify_partial_proof(
                                                      curve, election, a1, sums, entries, scalars));
  });
}

ectally_status ectally_ballot_code(const char* ballot, const char* proof, char** code,
                                   ectally_error* error) {
  return ectally::safe_call("ballot_code", code, error, [&](Text& text) {
    const std::string_view ballot_text = require_text(ballot, "ballot_code", "ballot");
    const std::string_view proof_text = require_text(proof, "ballot_code", "proof");
    text = ectally::record::ballot_code(ballot_text, proof_text).c_str();
    return Verdict{};
  });
}

ectally_status ectally_verify_record(const char* folder, int32_t threads, char** report,
                                     ectally_error* error) {
  bool holds = true;
  std::string first_failure;
  const ectally_status status = ectally::safe_call("verify_record", report, error, [&](Text& text) {
    const char* path = require_text(folder, "verify_record", "folder");
    if (threads < 0)
      return Verdict{ECTALLY_E_ARGUMENT, "verify_record: the thread count is negative"};
    ectally::record::RecordReport result;
    try {
      result = ectally::record::verify_record(path, static_cast<unsigned>(threads), nullptr);
    } catch (const ectally::record::FolderError& folder_error) {
      return Verdict{ECTALLY_E_READ, std::string("verify_record: ") + folder_error.what()};
    }
    text = result.text().c_str();
    holds = result.holds();
    first_failure = "verify_record: " + result.first_failure();
    return Verdict{};
  });
  if (status != ECTALLY_OK || holds) return status;
  // The report is handed back with the failure, as a tally's counts are.
  ectally::fill(error, ECTALLY_E_PROOF, first_failure);
  return ECTALLY_E_PROOF;
}

}  // extern "C"
