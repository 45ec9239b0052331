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
#include "api/proof_call.h"
#include "api/result_check.h"
#include "api/safe_call.h"
#include "ectally_proof.h"
#include "election/operations.h"
#include "group/group.h"
#include "proof/proofs.h"
#include "proof/strict_text.h"
#include "record/record.h"
#include "record/record_files.h"

using ectally::Curve;
using ectally::Point;
using ectally::require_text;
using ectally::Text;
using ectally::Verdict;

extern "C" {

// Makes a key share together with its proof. No joint key exists at this stage, so the election is
// built from params alone, with nullptr and 0 for the joint key and the option count. Arguments
// are read inside the lambda so that an exception from them reaches safe_call_pair instead of
// crossing the C boundary.
ectally_status ectally_keygen_proved(const char* params, char** share, char** proof,
                                     ectally_error* error) {
  return ectally::safe_call_pair(
      "keygen", share, proof, "proof", error, [&](Text& text, Text& proof_text) {
        Curve curve;
        const auto election =
            ectally::election_of(curve, require_text(params, "keygen", "params"), nullptr, 0);
        // Both texts come from one call and are moved out only after it has returned, so an
        // exception in it leaves text and proof_text untouched. The share and the proof belong
        // together and must not be taken from separate runs.
        ectally::proof::ProvedText proved = ectally::proof::keygen_with_proof(curve, election);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        // The verdict on the finished share is the result of the whole call; only the share is
        // passed to this check, not the proof.
        return ectally::without_infinity(text, ectally::PointNames::kPublicLine);
      });
}

// Checks one public line against its key proof. The line and the proof are both parsed before any
// curve arithmetic on them, so malformed input is reported as such and not as a failed proof.
ectally_status ectally_verify_key(const char* params, const char* public_line, const char* proof,
                                  ectally_error* error) {
  return ectally::verdict_call("verify_key", error, [&] {
    // Seeding is put off until a first draw here, unlike in the proving calls, which build the
    // curve with its default.
    Curve curve(ectally::Seeding::at_first_draw);
    const auto election =
        ectally::election_of(curve, require_text(params, "verify_key", "params"), nullptr, 0);
    const auto line = ectally::valid_points(
        ECTALLY_PUBLIC_LINE, require_text(public_line, "verify_key", "public_line"), 0);
    // A key proof has a fixed number of scalars, whatever the election's options; the ballot and
    // partial proofs below compute theirs from the option count.
    const auto scalars = ectally::proof_scalars(require_text(proof, "verify_key", "proof"),
                                                ectally::proof::kKeyProofScalars, "key proof");
    return ectally::failed_proof("key proof",
                                 ectally::proof::verify_key_proof(curve, election, line, scalars));
  });
}

// Combines the public lines into the joint key, with each key proof checked through the callback
// given to checked_joint_key. The callback does the same proof check as ectally_verify_key.
ectally_status ectally_combpk_checked(const char* params, const char* public_lines,
                                      const char* key_proofs, char** result, ectally_error* error) {
  return ectally::safe_call("combpk", result, error, [&](Text& text) {
    return ectally::refusing([&]() -> Verdict {
      Curve curve(ectally::Seeding::at_first_draw);
      const auto election =
          ectally::election_of(curve, require_text(params, "combpk", "params"), nullptr, 0);
      // The callback borrows curve and election by reference, so both are built once and must
      // outlive this call. Its first parameter is unnamed because the check needs just the line
      // and its scalars.
      return ectally::checked_joint_key(params, public_lines, key_proofs, text,
                                        [&](std::size_t, const std::vector<Point>& line,
                                            const std::vector<ectally::proof::Scalar>& scalars) {
                                          return ectally::proof::verify_key_proof(curve, election,
                                                                                  line, scalars);
                                        });
    });
  });
}

// Encrypts a choice and proves the ballot in one step. Unlike the two key calls above, the
// election here needs the joint key and the option count, since the ballot depends on both.
ectally_status ectally_enc_proved(const char* params, const char* joint_key, int32_t choice,
                                  int32_t option_count, char** ballot, char** proof,
                                  ectally_error* error) {
  return ectally::safe_call_pair(
      "enc", ballot, proof, "proof", error, [&](Text& text, Text& proof_text) {
        Curve curve;
        const auto election = ectally::election_of(curve, require_text(params, "enc", "params"),
                                                   require_text(joint_key, "enc", "joint_key"),
                                                   ectally::require_options(option_count, "enc"));
        ectally::proof::ProvedText proved = ectally::proof::enc_with_proof(curve, election, choice);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        return ectally::without_infinity(text, ectally::PointNames::kCiphertexts);
      });
}

// Checks a ballot against its proof for the same params, joint key and option count that it was
// made with; the election built from these is an input of the check.
ectally_status ectally_verify_ballot(const char* params, const char* joint_key, const char* ballot,
                                     const char* proof, int32_t option_count,
                                     ectally_error* error) {
  return ectally::verdict_call("verify_ballot", error, [&] {
    Curve curve(ectally::Seeding::at_first_draw);
    // Converted first, because the election and the expected proof length both use the checked
    // count. The points below still take the signed option_count.
    const std::size_t options = ectally::require_options(option_count, "verify_ballot");
    const auto election =
        ectally::election_of(curve, require_text(params, "verify_ballot", "params"),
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

// Makes one partial decryption of the aggregate and its proof. The secret is checked and parsed
// inside the lambda, and x is a local there, so it is destroyed on every way out, exceptions
// included.
ectally_status ectally_dec_proved(const char* params, const char* joint_key, const char* secret,
                                  const char* aggregate, int32_t option_count, char** partial,
                                  char** proof, ectally_error* error) {
  return ectally::safe_call_pair(
      "dec", partial, proof, "proof", error, [&](Text& text, Text& proof_text) {
        Curve curve;
        const std::size_t options = ectally::require_options(option_count, "dec");
        const auto election =
            ectally::election_of(curve, require_text(params, "dec", "params"),
                                 require_text(joint_key, "dec", "joint_key"), options);
        const char* secret_line = require_text(secret, "dec", "secret");
        // Must come before read_radix64 below: that view takes exactly kSecretLineLength
        // characters from the pointer and looks for no terminator, so a shorter string would be
        // read past its end.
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

// Checks a partial decryption against the public line of the one who made it, the aggregate it was
// made from and its proof. All three must belong to the same election and option count.
ectally_status ectally_verify_partial(const char* params, const char* joint_key,
                                      const char* public_line, const char* aggregate,
                                      const char* partial, const char* proof, int32_t option_count,
                                      ectally_error* error) {
  return ectally::verdict_call("verify_partial", error, [&] {
    Curve curve(ectally::Seeding::at_first_draw);
    const std::size_t options = ectally::require_options(option_count, "verify_partial");
    const auto election =
        ectally::election_of(curve, require_text(params, "verify_partial", "params"),
                             require_text(joint_key, "verify_partial", "joint_key"), options);
    // The first point of the public line is all that the partial check needs. It is copied out by
    // value because the list it comes from is a temporary.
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

// Derives the code from the two texts as given. They are neither parsed nor verified here, so
// getting a code says nothing about whether the ballot or its proof holds.
ectally_status ectally_ballot_code(const char* ballot, const char* proof, char** code,
                                   ectally_error* error) {
  return ectally::safe_call("ballot_code", code, error, [&](Text& text) {
    const std::string_view ballot_text = require_text(ballot, "ballot_code", "ballot");
    const std::string_view proof_text = require_text(proof, "ballot_code", "proof");
    text = ectally::record::ballot_code(ballot_text, proof_text).c_str();
    return Verdict{};
  });
}

// Works in two stages: safe_call produces the report, then a report that does not hold turns the
// success into ECTALLY_E_PROOF. The lambda passes its outcome to the second stage through holds
// and first_failure.
ectally_status ectally_verify_record(const char* folder, int32_t threads, char** report,
                                     ectally_error* error) {
  // Starts as true so that a call which fails before there is a result keeps its own status below.
  bool holds = true;
  std::string first_failure;
  const ectally_status status = ectally::safe_call("verify_record", report, error, [&](Text& text) {
    const char* path = require_text(folder, "verify_record", "folder");
    // Tested before the cast to unsigned, which would turn -1 into 4294967295 threads. Zero is let
    // through.
    if (threads < 0)
      return Verdict{ECTALLY_E_ARGUMENT, "verify_record: the thread count is negative"};
    ectally::record::RecordReport result;
    // Caught here so that a folder problem becomes ECTALLY_E_READ with its own message, apart from
    // the general handling of exceptions in safe_call.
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
  // With threads = -1 the status is ECTALLY_E_ARGUMENT and holds is still true, so that status is
  // returned. With a readable record that fails its checks, status is ECTALLY_OK and holds is
  // false, so control goes on to the proof failure.
  if (status != ECTALLY_OK || holds) return status;
  // The report is handed back with the failure, as a tally's counts are.
  ectally::fill(error, ECTALLY_E_PROOF, first_failure);
  return ECTALLY_E_PROOF;
}

}  // extern "C"
