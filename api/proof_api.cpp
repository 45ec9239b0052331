// The proving and verifying calls of ectally_proof.h, one for each operation whatever the
// version of its proofs, on the safe calls' boundary: every input is read strictly first, and
// every exception becomes a status and a message.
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
#include "api/safe_call.h"
#include "ectally_proof.h"
#include "election/operations.h"
#include "group/group.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/election_id.h"
#include "proof/proofs.h"
#include "proof/proofs_v2.h"
#include "proof/result_check.h"
#include "proof/strict_text.h"
#include "record/record.h"
#include "record/record_files.h"

using ectally::Curve;
using ectally::Point;
using ectally::ProofVersion;
using ectally::require_text;
using ectally::TakesTrustee;
using ectally::Text;
using ectally::Verdict;
namespace proof = ectally::proof;

extern "C" {

// Makes a key share and its proof in one call with two outputs. The options choose the form of the
// proof, and the key's checker must be given matching options, because it picks its form by the
// same flag.
ectally_status ectally_keygen_proved_with(const char* params, const ectally_proof_options* options,
                                          char** share, char** proof, ectally_error* error) {
  return ectally::safe_call_pair(
      "keygen", share, proof, "proof", error, [&](Text& text, Text& proof_text) {
        const ProofVersion version = ectally::proof_version(options, "keygen", TakesTrustee::kYes);
        Curve curve;
        // No joint key and no option count exist yet when a trustee makes a key, so the election
        // is built from the parameters alone.
        const auto election =
            ectally::election_of(require_text(params, "keygen", "params"), nullptr, 0);
        // The second form also takes the election id and the trustee number, so the proof belongs
        // to one trustee of one election; the first form takes neither.
        proof::ProvedText proved =
            version.second
                ? proof::keygen_with_proof_v2(curve, election, version.election_id, version.trustee)
                : proof::keygen_with_proof(curve, election);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        // This looks at the text after the move, so it has to follow the two assignments. Its
        // verdict becomes the result of the whole call.
        return ectally::proof::without_infinity(text, ectally::proof::PointNames::kPublicLine);
      });
}

// Has no text to hand back, so the verdict and its message are the whole result. The election is
// rebuilt as in key generation, with no joint key and no options, because both sides must work
// from the same values.
ectally_status ectally_verify_key_with(const char* params, const char* public_line,
                                       const char* proof, const ectally_proof_options* options,
                                       ectally_error* error) {
  return ectally::verdict_call("verify_key", error, [&] {
    const ProofVersion version = ectally::proof_version(options, "verify_key", TakesTrustee::kYes);
    // Seeding waits for the first draw, so a check that draws no random number does not pay for
    // it. The calls that make proofs build the curve without this argument.
    Curve curve(ectally::Seeding::at_first_draw);
    const auto election =
        ectally::election_of(require_text(params, "verify_key", "params"), nullptr, 0);
    // The line is read before the proof, so if both are malformed the message is about the line.
    // The count is 0 because a public line does not depend on the number of options.
    const auto line = ectally::valid_points(
        ECTALLY_PUBLIC_LINE, require_text(public_line, "verify_key", "public_line"), 0);
    const auto scalars = ectally::proof_scalars(require_text(proof, "verify_key", "proof"),
                                                proof::kKeyProofScalars, "key proof");
    return ectally::failed_proof(
        "key proof", version.second
                         ? proof::verify_key_proof_v2(curve, election, version.election_id,
                                                      version.trustee, line, scalars)
                         : proof::verify_key_proof(curve, election, line, scalars));
  });
}

// Builds the joint key from public lines and their proofs. The election and the version are fixed
// once here, and the lambda below lends them to checked_joint_key, which does the reading and
// combining.
ectally_status ectally_combpk_checked_with(const char* params, const char* public_lines,
                                           const char* key_proofs,
                                           const ectally_proof_options* options, char** result,
                                           ectally_error* error) {
  return ectally::safe_call("combpk", result, error, [&](Text& text) {
    return ectally::refusing([&]() -> Verdict {
      // No trustee number is taken from the options, because this call covers several trustees and
      // gets each number from checked_joint_key instead.
      const ProofVersion version = ectally::proof_version(options, "combpk", TakesTrustee::kNo);
      Curve curve(ectally::Seeding::at_first_draw);
      const auto election =
          ectally::election_of(require_text(params, "combpk", "params"), nullptr, 0);
      const char* lines = require_text(public_lines, "combpk", "public_lines");
      const char* proofs = require_text(key_proofs, "combpk", "key_proofs");
      return ectally::checked_joint_key(
          curve, params, lines, proofs, text,
          [&](std::size_t k, const std::vector<Point>& line,
              const std::vector<proof::Scalar>& scalars) {
            // In the second form k stands where a single key check has the trustee number. The
            // lines must therefore keep the trustees' order: a line moved to another place would
            // be checked against another number.
            return version.second ? proof::verify_key_proof_v2(curve, election, version.election_id,
                                                               k, line, scalars)
                                  : proof::verify_key_proof(curve, election, line, scalars);
          });
    });
  });
}

// Encrypts one choice and proves the ballot. Unlike key generation it needs the joint key and the
// option count, which become part of the election that the proof functions work from; the choice
// itself is passed on to them as it came.
ectally_status ectally_enc_proved_with(const char* params, const char* joint_key, int32_t choice,
                                       int32_t option_count, const ectally_proof_options* options,
                                       char** ballot, char** proof, ectally_error* error) {
  return ectally::safe_call_pair(
      "enc", ballot, proof, "proof", error, [&](Text& text, Text& proof_text) {
        const ProofVersion version = ectally::proof_version(options, "enc", TakesTrustee::kNo);
        Curve curve;
        const auto election = ectally::election_of(require_text(params, "enc", "params"),
                                                   require_text(joint_key, "enc", "joint_key"),
                                                   ectally::require_options(option_count, "enc"));
        proof::ProvedText proved =
            version.second ? proof::enc_with_proof_v2(curve, election, version.election_id, choice)
                           : proof::enc_with_proof(curve, election, choice);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        return ectally::proof::without_infinity(text, ectally::proof::PointNames::kCiphertexts);
      });
}

ectally_status ectally_verify_ballot_with(const char* params, const char* joint_key,
                                          const char* ballot, const char* proof,
                                          int32_t option_count,
                                          const ectally_proof_options* options,
                                          ectally_error* error) {
  return ectally::verdict_call("verify_ballot", error, [&] {
    const ProofVersion version =
        ectally::proof_version(options, "verify_ballot", TakesTrustee::kNo);
    Curve curve(ectally::Seeding::at_first_draw);
    // The count is checked before anything uses it: the ballot's points, the number of scalars and
    // the second form's reader all depend on it.
    const std::size_t options_count = ectally::require_options(option_count, "verify_ballot");
    const auto election =
        ectally::election_of(require_text(params, "verify_ballot", "params"),
                             require_text(joint_key, "verify_ballot", "joint_key"), options_count);
    const char* ballot_text = require_text(ballot, "verify_ballot", "ballot");
    const auto points = ectally::valid_points(ECTALLY_BALLOT, ballot_text, option_count);
    const char* proof_text = require_text(proof, "verify_ballot", "proof");
    // The two forms differ in their text as well as their equations. The first is a list of
    // scalars whose length follows from the option count; the second has its own reader, which
    // needs the curve and fills one list of bit proofs.
    if (!version.second) {
      const auto scalars = ectally::proof_scalars(
          proof_text, proof::ballot_proof_scalars(options_count), "ballot proof");
      return ectally::failed_proof("ballot proof",
                                   proof::verify_ballot_proof(curve, election, points, scalars));
    }
    std::vector<proof::BitProof> bits;
    const std::string problem = proof::read_ballot_proof_v2(curve, proof_text, options_count, bits);
    // A proof that cannot be read is reported as invalid input, apart from one that reads well and
    // then fails its check below.
    if (!problem.empty()) return Verdict{ECTALLY_E_INVALID, "ballot proof: " + problem};
    // The second form takes the ballot's characters as well as its points, so ballot_text must be
    // the same text that the points were read from.
    return ectally::failed_proof("ballot proof",
                                 proof::verify_ballot_proof_v2(curve, election, version.election_id,
                                                               ballot_text, points, bits));
  });
}

ectally_status ectally_dec_proved_with(const char* params, const char* joint_key,
                                       const char* secret, const char* aggregate,
                                       int32_t option_count, const ectally_proof_options* options,
                                       char** partial, char** proof, ectally_error* error) {
  return ectally::safe_call_pair(
      "dec", partial, proof, "proof", error, [&](Text& text, Text& proof_text) {
        const ProofVersion version = ectally::proof_version(options, "dec", TakesTrustee::kYes);
        Curve curve;
        proof::Election election;
        // The secret lives in this local only, so it is gone when the lambda returns, whether by a
        // verdict or by an exception. Neither output is assigned from it directly.
        ectally::SecretScalar x;
        std::vector<Point> sums;
        // One call fills the election, the secret and the sums, so all arguments have been read
        // before any proving starts.
        ectally::read_dec_arguments(params, joint_key, secret, aggregate, option_count, election, x,
                                    sums);
        proof::ProvedText proved =
            version.second ? proof::dec_with_proof_v2(curve, election, version.election_id,
                                                      version.trustee, x, sums)
                           : proof::dec_with_proof(curve, election, x, sums);
        text = std::move(proved.artifact);
        proof_text = std::move(proved.proof);
        return ectally::proof::without_infinity(text, ectally::proof::PointNames::kPartials);
      });
}

// Checks one trustee's partial decryption against that trustee's public line and the aggregate.
// The trustee number comes from the options and must be the one used when the proof was made,
// since the second form passes it to the check.
ectally_status ectally_verify_partial_with(const char* params, const char* joint_key,
                                           const char* public_line, const char* aggregate,
                                           const char* partial, const char* proof,
                                           int32_t option_count,
                                           const ectally_proof_options* options,
                                           ectally_error* error) {
  return ectally::verdict_call("verify_partial", error, [&] {
    const ProofVersion version =
        ectally::proof_version(options, "verify_partial", TakesTrustee::kYes);
    Curve curve(ectally::Seeding::at_first_draw);
    // All seven arguments are read together before the check, so the verifier gets parsed values
    // and none of the caller's texts.
    const ectally::PartialArguments in = ectally::read_partial_arguments(
        params, joint_key, public_line, aggregate, partial, proof, option_count);
    return ectally::failed_proof(
        "partial proof",
        version.second ? proof::verify_partial_proof_v2(curve, in.election, version.election_id,
                                                        version.trustee, in.a1, in.sums, in.entries,
                                                        in.scalars)
                       : proof::verify_partial_proof(curve, in.election, in.a1, in.sums, in.entries,
                                                     in.scalars));
  });
}

ectally_status ectally_election_id(char** id, ectally_error* error) {
  return ectally::safe_call("election_id", id, error, [&](Text& text) {
    // The temporary string lives to the end of this statement, so the pointer from c_str() is good
    // while the assignment runs.
    text = proof::draw_election_id().c_str();
    return Verdict{};
  });
}

// Takes no election parameters and checks no proof: the code is derived from the two texts alone
// and does not say that the ballot is valid.
ectally_status ectally_ballot_code(const char* ballot, const char* proof, char** code,
                                   ectally_error* error) {
  return ectally::safe_call("ballot_code", code, error, [&](Text& text) {
    const std::string_view ballot_text = require_text(ballot, "ballot_code", "ballot");
    const std::string_view proof_text = require_text(proof, "ballot_code", "proof");
    text = ectally::record::ballot_code(ballot_text, proof_text).c_str();
    return Verdict{};
  });
}

// Has three outcomes: a call that could not be carried out returns its own status, a record that
// holds returns OK, and a record that does not hold returns ECTALLY_E_PROOF with its report still
// handed back.
ectally_status ectally_verify_record(const char* folder, int32_t threads, char** report,
                                     ectally_error* error) {
  // These two carry the finding out of the lambda, whose verdict says only whether the check could
  // be run.
  bool holds = true;
  std::string first_failure;
  const ectally_status status = ectally::safe_call("verify_record", report, error, [&](Text& text) {
    const char* path = require_text(folder, "verify_record", "folder");
    // Tested before the cast below, which would turn -1 into 4294967295 threads where unsigned has
    // 32 bits. Zero is let through to the record's checker.
    if (threads < 0)
      return Verdict{ECTALLY_E_ARGUMENT, "verify_record: the thread count is negative"};
    ectally::record::RecordReport result;
    // Only a folder error gets the read status here; any other exception passes on to safe_call.
    try {
      result = ectally::record::verify_record(path, static_cast<unsigned>(threads), nullptr);
    } catch (const ectally::record::FolderError& folder_error) {
      return Verdict{ECTALLY_E_READ, std::string("verify_record: ") + folder_error.what()};
    }
    text = result.text().c_str();
    holds = result.holds();
    first_failure = "verify_record: " + result.first_failure();
    // An empty verdict even for a record that fails, so that safe_call treats the report as a
    // result to hand over.
    return Verdict{};
  });
  // The status comes first: if the call failed early, holds still has its starting value of true
  // and says nothing about the record.
  if (status != ECTALLY_OK || holds) return status;
  // The report is handed back with the failure, as a tally's counts are.
  ectally::fill(error, ECTALLY_E_PROOF, first_failure);
  return ECTALLY_E_PROOF;
}

}  // extern "C"
