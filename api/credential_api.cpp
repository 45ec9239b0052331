// The credential authority's calls of ectally_credential.h: a set of credentials, handed over
// or written one code a file, at the C boundary.
#include <string>
#include <utility>
#include <vector>

#include "api/call_arguments.h"
#include "api/proof_call.h"
#include "api/step_call.h"
#include "base/secret_file.h"
#include "ectally_credential.h"
#include "proof/credential.h"
#include "proof/election_id.h"

namespace ectally {
namespace {

// A set made from the call's arguments, read strictly; a refusal names the argument.
void make_set(const char* routine, const char* params, const char* base_hash, size_t voters,
              Text& codes, Text& list) {
  // Read as a params artifact, with its points left in the vector; only the first of them is used
  // below.
  const std::vector<Point> g_h =
      valid_points(ECTALLY_PARAMS, require_text(params, routine, "params"), 0);
  const std::string hash = require_text(base_hash, routine, "base_hash");
  if (const std::string problem = proof::election_id_problem(hash); !problem.empty())
    throw Refusal{{ECTALLY_E_INVALID, std::string(routine) + ": base_hash: " + problem}};
  // Refused before any work is done. write_codes runs after this check, so the count it reserves
  // room for and numbers its files by is from 1 to kMostCredentials.
  if (voters == 0 || voters > proof::kMostCredentials)
    throw Refusal{{ECTALLY_E_ARGUMENT, std::string(routine) + ": " + std::to_string(voters) +
                                           " voters: a set holds 1 to " +
                                           std::to_string(proof::kMostCredentials)}};
  const Curve curve(Seeding::at_first_draw);
  proof::make_credential_set(curve, g_h[0], hash, voters, codes, list);
}

// Each code to its own new file; on any failure the files made so far go again.
void write_codes(const std::string& folder, const Text& codes, std::size_t voters) {
  // Numbers are padded with zeros to the width of the largest, so the names sort in the order of
  // the codes: with 120 voters the width is 3, and the files run from credential-001 to
  // credential-120.
  const std::size_t width = std::to_string(voters).size();
  std::vector<std::string> written;
  written.reserve(voters);
  try {
    for (std::size_t i = 0; i < voters; ++i) {
      std::string number = std::to_string(i + 1);
      number.insert(0, width - number.size(), '0');
      const std::string path = folder + "/credential-" + number;
      // The codes lie in one text at a fixed stride, each followed by one separator. The third
      // code (i = 2) starts after two codes and two separators, and its own separator is not
      // written.
      write_secret_file(path, {codes.data() + i * (proof::kCodeLength + 1), proof::kCodeLength});
      // Noted only after the write has succeeded: a path whose write threw is not in the list, so
      // the cleanup does not touch whatever lies there.
      written.push_back(path);
    }
  } catch (...) {
    for (const std::string& path : written) remove_secret_file(path);
    // The first failure goes on to the boundary, which reports it and not the cleanup.
    throw;
  }
}

}  // namespace
}  // namespace ectally

extern "C" {

ectally_status ectally_credentials_make(const char* params, const char* base_hash, size_t voters,
                                        char** codes, char** credentials, ectally_error* error) {
  constexpr char kRoutine[] = "credentials_make";
  return ectally::safe_call_pair(
      kRoutine, codes, credentials, "credentials", error,
      [&](ectally::Text& code_text, ectally::Text& list) -> ectally::Verdict {
        ectally::make_set(kRoutine, params, base_hash, voters, code_text, list);
        // make_set reports its refusals by throwing, so coming back from it means success.
        return {};
      });
}

ectally_status ectally_credentials_write(const char* params, const char* base_hash, size_t voters,
                                         const char* folder, char** credentials,
                                         ectally_error* error) {
  constexpr char kRoutine[] = "credentials_write";
  return ectally::step_call(kRoutine, credentials, error, [&](ectally::Text& list) {
    // Asked for first, so a NULL folder is refused before a set is made.
    const std::string out = ectally::require_text(folder, kRoutine, "folder");
    // The codes stay in this local text and go to the files; the caller is handed the list alone.
    ectally::Text codes;
    ectally::make_set(kRoutine, params, base_hash, voters, codes, list);
    // Runs while the list is still inside the call: if a file cannot be written, the exception
    // ends the step before it has succeeded.
    ectally::write_codes(out, codes, voters);
  });
}

}  // extern "C"
