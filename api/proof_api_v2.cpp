// The version-2 proving and verifying calls of ectally_proof.h: as version 1's, with the
// election id and the trustee's index read first.
#include <string>
#include <string_view>
#include <vector>

#include "api/artifact_check.h"
#include "api/call_arguments.h"
#include "api/proof_call.h"
#include "api/result_check.h"
#include "ectally_proof.h"
#include "group/group.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/election_id.h"
#include "proof/proofs_v2.h"

namespace ectally {
namespace {

// Gives back a view of the caller's own text, not a copy, so it must not outlive the call. A bad
// id leaves by a thrown Refusal, which means the function has to run inside refusing;
// safe_call_pair and verdict_call provide that, plain safe_call does not.
std::string_view require_election_id(const char* id, const char* routine) {
  const std::string_view text = require_text(id, routine, "election_id");
  const std::string problem = proof::election_id_problem(text);
  // The routine's name leads the message, so a bad id given to key generation reads "keygen:
  // election_id: " and then the problem.
  if (!problem.empty())
    throw Refusal{{ECTALLY_E_INVALID, std::string(routine) + ": election_id: " + problem}};
  return text;
}

std::size_t require_trustee(std::int32_t trustee, const char* routine) {
  // Trustees count from 1. The test has to come before the cast, because -1 as a std::size_t would
  // become a huge index instead of a refusal.
  if (trustee < 1)
    throw Refusal{{ECTALLY_E_ARGUMENT, std::string(routine) + ": the trustee index is below 1"}};
  return static_cast<std::size_t>(trustee);
}

}  // namespace
}  // namespace ectally

using ectally::Curve;
using ectally::Point;
using ectally::require_text;
using ectally::Text;
using ectally::Verdict;
namespace proof = ectally::proof;

extern "C" {

// Takes no input that could be refused, so the body goes to safe_call without refusing around it.
ectally_status ectally_election_id(char** id, ectally_error* error) {
  return ectally::safe_call("election_id", id, error, [&](Text& text) {
    // The string that c_str() points into is a temporary that lives to the end of this statement,
    // so the pointer must not be kept for later use.
    text = proof::draw_election_id().c_str();
    return Verdict{};
  });
}

// Hands over the key share and its proof together or not at all. The body writes into two local
// texts, and safe_call_pair makes the caller's copy of the proof once the share has gone through.
ectally_status ectally_keygen_proved_v2(const char* params, const char* election_id,
                                        int32_t trustee, char** share, char** proof,
                                        ectally_error* error) {
  return ectally::safe_call_pair(
      "keygen", share, proof, "proof", error, [&](Text& text, Text& proof_text) {
        const std::string_view id = ectally::require_election_id(election_id, "keygen");
        const std::size_t k = ectally::require_trustee(trustee, "keygen");
        Curve curve;
        // A key proof comes before there is a joint key or a ballot, so the election has neither:
        // with nullptr, election_of leaves the joint point as constructed, and the option count is
        // 0.
        const auto election =
            ectally::election_of(curve, require_text(params, "keygen", "params"), nullptr, 0);
        proof::ProvedText proved = proof::keygen_with_proof_v2(curve, election, id, k);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        // Looks at the three point pairs of the public line and stops there, since the secret line
        // that follows holds no pair. A point at infinity withholds the proof too, because
        // safe_call_pair returns before copying it.
        return ectally::without_infinity(text, ectally::PointNames::kPublicLine);
      });
}

// Separates two kinds of failure: an argument that cannot be read ends as the refusal of the
// helper that read it, while a readable proof that fails the check ends as ECTALLY_E_PROOF. The id
// and the index are read first, so a fault in them is reported ahead of one in the texts.
ectally_status ectally_verify_key_v2(const char* params, const char* election_id, int32_t trustee,
                                     const char* public_line, const char* proof,
                                     ectally_error* error) {
  return ectally::verdict_call("verify_key", error, [&] {
    const std::string_view id = ectally::require_election_id(election_id, "verify_key");
    const std::size_t k = ectally::require_trustee(trustee, "verify_key");
    Curve curve(ectally::Seeding::at_first_draw);
    const auto election =
        ectally::election_of(curve, require_text(params, "verify_key", "params"), nullptr, 0);
    const auto line = ectally::valid_points(
        ECTALLY_PUBLIC_LINE, require_text(public_line, "verify_key", "public_line"), 0);
    const auto scalars = ectally::proof_scalars(require_text(proof, "verify_key", "proof"),
                                                proof::kKeyProofScalars, "key proof");
    // The verifier answers with a text: empty means the proof holds and becomes the default,
    // successful verdict.
    return ectally::failed_proof("key proof",
                                 proof::verify_key_proof_v2(curve, election, id, k, line, scalars));
  });
}

ectally_status ectally_combpk_checked_v2(const char* params, const char* election_id,
                                         const char* public_lines, const char* key_proofs,
                                         char** result, ectally_error* error) {
  return ectally::safe_call("combpk", result, error, [&](Text& text) {
    // Plain safe_call does not catch a Refusal, unlike the pair and verdict wrappers, so this body
    // needs its own refusing around everything that may throw one.
    return ectally::refusing([&]() -> Verdict {
      const std::string_view id = ectally::require_election_id(election_id, "combpk");
      Curve curve(ectally::Seeding::at_first_draw);
      const auto election =
          ectally::election_of(curve, require_text(params, "combpk", "params"), nullptr, 0);
      // The check passed in captures curve, election and id by reference. That works because
      // checked_joint_key calls it before returning and does not keep it.
      return ectally::checked_joint_key(params, public_lines, key_proofs, text,
                                        [&](std::size_t k, const std::vector<Point>& line,
                                            const std::vector<proof::Scalar>& scalars) {
                                          // The index k is the line's place in public_lines,
                                          // counted from 1, so the lines must stand in trustee
                                          // order: if trustee 2's line comes first, it is checked
                                          // as trustee 1's.
                                          return proof::verify_key_proof_v2(curve, election, id, k,
                                                                            line, scalars);
                                        });
    });
  });
}

ectally_status ectally_enc_proved_v2(const char* params, const char* election_id,
                                     const char* joint_key, int32_t choice, int32_t option_count,
                                     char** ballot, char** proof, ectally_error* error) {
  return ectally::safe_call_pair(
      "enc", ballot, proof, "proof", error, [&](Text& text, Text& proof_text) {
        const std::string_view id = ectally::require_election_id(election_id, "enc");
        Curve curve;
        // C++ leaves the order of function arguments open, so when several of these are bad, which
        // refusal is reported is not fixed.
        const auto election = ectally::election_of(curve, require_text(params, "enc", "params"),
                                                   require_text(joint_key, "enc", "joint_key"),
                                                   ectally::require_options(option_count, "enc"));
        proof::ProvedText proved = proof::enc_with_proof_v2(curve, election, id, choice);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        // A ballot has two pairs per option, and the name follows from the position: pair 3,
        // counted from 0, is option 3 / 2 + 1 = 2 and odd, so it is reported as "option 2 C2".
        return ectally::without_infinity(text, ectally::PointNames::kCiphertexts);
      });
}

ectally_status ectally_verify_ballot_v2(const char* params, const char* election_id,
                                        const char* joint_key, const char* ballot,
                                        const char* proof, int32_t option_count,
                                        ectally_error* error) {
  return ectally::verdict_call("verify_ballot", error, [&] {
    const std::string_view id = ectally::require_election_id(election_id, "verify_ballot");
    Curve curve(ectally::Seeding::at_first_draw);
    const std::size_t options = ectally::require_options(option_count, "verify_ballot");
    const auto election =
        ectally::election_of(curve, require_text(params, "verify_ballot", "params"),
                             require_text(joint_key, "verify_ballot", "joint_key"), options);
    const char* ballot_text = require_text(ballot, "verify_ballot", "ballot");
    // The points come from the same ballot_text that is passed to the verifier below, so the two
    // arguments describe one ballot and must stay in step.
    const auto points = ectally::valid_points(ECTALLY_BALLOT, ballot_text, option_count);
    std::vector<proof::BitProof> bits;
    // This reader returns its problem instead of throwing, so the verdict is built by hand:
    // ECTALLY_E_INVALID for a proof that cannot be read, as against ECTALLY_E_PROOF for one that
    // does not hold.
    const std::string problem = proof::read_ballot_proof_v2(
        curve, require_text(proof, "verify_ballot", "proof"), options, bits);
    if (!problem.empty()) return Verdict{ECTALLY_E_INVALID, "ballot proof: " + problem};
    return ectally::failed_proof(
        "ballot proof",
        proof::verify_ballot_proof_v2(curve, election, id, ballot_text, points, bits));
  });
}

ectally_status ectally_dec_proved_v2(const char* params, const char* election_id,
                                     const char* joint_key, int32_t trustee, const char* secret,
                                     const char* aggregate, int32_t option_count, char** partial,
                                     char** proof, ectally_error* error) {
  return ectally::safe_call_pair(
      "dec", partial, proof, "proof", error, [&](Text& text, Text& proof_text) {
        const std::string_view id = ectally::require_election_id(election_id, "dec");
        const std::size_t k = ectally::require_trustee(trustee, "dec");
        Curve curve;
        const std::size_t options = ectally::require_options(option_count, "dec");
        const auto election =
            ectally::election_of(curve, require_text(params, "dec", "params"),
                                 require_text(joint_key, "dec", "joint_key"), options);
        const char* secret_line = require_text(secret, "dec", "secret");
        // Must come before the secret is converted below, which reads a fixed number of characters
        // without looking for the end of the text.
        ectally::require_valid(ECTALLY_SECRET_LINE, secret_line, 0);
        const auto sums = ectally::valid_points(
            ECTALLY_AGGREGATE, require_text(aggregate, "dec", "aggregate"), option_count);
        ectally::SecretScalar x;
        // The view covers exactly kSecretLineLength characters, so whatever follows them, such as
        // a line feed, is not read.
        ectally::read_radix64({secret_line, ectally::kSecretLineLength}, x);
        proof::ProvedText proved = proof::dec_with_proof_v2(curve, election, id, k, x, sums);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        // A partial decryption has one pair per option, so pair 1, counted from 0, is named "the
        // entry of option 2".
        return ectally::without_infinity(text, ectally::PointNames::kPartials);
      });
}

ectally_status ectally_verify_partial_v2(const char* params, const char* election_id,
                                         const char* joint_key, int32_t trustee,
                                         const char* public_line, const char* aggregate,
                                         const char* partial, const char* proof,
                                         int32_t option_count, ectally_error* error) {
  return ectally::verdict_call("verify_partial", error, [&] {
    const std::string_view id = ectally::require_election_id(election_id, "verify_partial");
    const std::size_t k = ectally::require_trustee(trustee, "verify_partial");
    Curve curve(ectally::Seeding::at_first_draw);
    const std::size_t options = ectally::require_options(option_count, "verify_partial");
    const auto election =
        ectally::election_of(curve, require_text(params, "verify_partial", "params"),
                             require_text(joint_key, "verify_partial", "joint_key"), options);
    // The whole public line is checked, but the proof needs just its first point. The point is
    // copied out because the vector is a temporary that is gone after this statement; a reference
    // into it would dangle.
    const Point a1 = ectally::valid_points(
        ECTALLY_PUBLIC_LINE, require_text(public_line, "verify_partial", "public_line"), 0)[0];
    const auto sums = ectally::valid_points(
        ECTALLY_AGGREGATE, require_text(aggregate, "verify_partial", "aggregate"), option_count);
    // Read with the same option count as the aggregate so that the two match: for 3 options the
    // aggregate has 6 points and the partial decryption 3.
    const auto entries = ectally::valid_points(
        ECTALLY_PARTIAL, require_text(partial, "verify_partial", "partial"), option_count);
    // The number of scalars expected grows from the option count here, whereas a key proof has the
    // fixed kKeyProofScalars.
    const auto scalars =
        ectally::proof_scalars(require_text(proof, "verify_partial", "proof"),
                               proof::partial_proof_scalars(options), "partial proof");
    return ectally::failed_proof(
        "partial proof",
        proof::verify_partial_proof_v2(curve, election, id, k, a1, sums, entries, scalars));
  });
}

}  // extern "C"
