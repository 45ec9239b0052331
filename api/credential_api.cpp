// The credential authority's call of ectally_credential.h: a set of credentials, at the C
// boundary.
#include <string>

#include "api/call_arguments.h"
#include "api/proof_call.h"
#include "ectally_credential.h"
#include "proof/credential.h"
#include "proof/election_id.h"

extern "C" {

ectally_status ectally_credentials_make(const char* params, const char* base_hash, size_t voters,
                                        char** codes, char** credentials, ectally_error* error) {
  constexpr char kRoutine[] = "credentials_make";
  return ectally::safe_call_pair(
      kRoutine, codes, credentials, "credentials", error,
      [&](ectally::Text& code_text, ectally::Text& list) -> ectally::Verdict {
        const std::vector<ectally::Point> g_h = ectally::valid_points(
            ECTALLY_PARAMS, ectally::require_text(params, kRoutine, "params"), 0);
        const std::string hash = ectally::require_text(base_hash, kRoutine, "base_hash");
        if (const std::string problem = ectally::proof::election_id_problem(hash); !problem.empty())
          return {ECTALLY_E_INVALID, std::string(kRoutine) + ": base_hash: " + problem};
        if (voters == 0 || voters > ectally::proof::kMostCredentials)
          return {ECTALLY_E_ARGUMENT, std::string(kRoutine) + ": " + std::to_string(voters) +
                                          " voters: a set holds 1 to " +
                                          std::to_string(ectally::proof::kMostCredentials)};
        const ectally::Curve curve(ectally::Seeding::at_first_draw);
        ectally::proof::make_credential_set(curve, g_h[0], hash, voters, code_text, list);
        return {};
      });
}

}  // extern "C"
