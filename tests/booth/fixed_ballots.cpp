// The native twin of the booth's test module: the same calls on the same fixed draws, so that
// its ballots, proofs, audit texts and ballot codes must equal the module's byte for byte
// (tests/booth/fixed_ballots.mjs prints the module's). Each ballot is also checked here by the
// library's own verifier and audit: a fixed draw makes a ballot like any other.
// Usage: booth_fixed_native PARAMS_FILE JOINT_KEY_FILE

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ectally_audit.h"
#include "ectally_proof.h"

namespace {

std::string file_text(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The cases the module's script makes too: (choice, option count, proof version).
constexpr int kCases[][3] = {{1, 1, 2}, {2, 4, 2}, {4, 4, 2}, {0, 4, 2},
                             {5, 4, 2}, {3, 7, 2}, {2, 4, 1}, {1, 3, 1}};
constexpr char kElectionId[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: booth_fixed_native PARAMS_FILE JOINT_KEY_FILE\n";
    return 2;
  }
  const std::string params = file_text(argv[1]);
  const std::string key = file_text(argv[2]);
  for (const auto& c : kCases) {
    char* made[3] = {};
    ectally_error error;
    const char* id = c[2] == 2 ? kElectionId : nullptr;
    if (ectally_enc_audited(params.c_str(), id, key.c_str(), c[0], c[1], &made[0], &made[1],
                            &made[2], &error) != ECTALLY_OK) {
      std::cerr << error.message << '\n';
      return 1;
    }
    const std::string ballot = made[0], proof = made[1], audit = made[2];
    for (char* text : made) ectally_free(text);
    char* code = nullptr;
    int32_t choice = -1;
    const std::string line = ballot + " " + proof;
    if (ectally_ballot_code(ballot.c_str(), proof.c_str(), &code, &error) != ECTALLY_OK ||
        (id != nullptr ? ectally_verify_ballot_v2(params.c_str(), id, key.c_str(), ballot.c_str(),
                                                  proof.c_str(), c[1], &error)
                       : ectally_verify_ballot(params.c_str(), key.c_str(), ballot.c_str(),
                                               proof.c_str(), c[1], &error)) != ECTALLY_OK ||
        ectally_audit_ballot(params.c_str(), id, key.c_str(), line.c_str(), audit.c_str(), c[1],
                             &choice, &error) != ECTALLY_OK) {
      std::cerr << error.message << '\n';
      return 1;
    }
    std::cout << "choice " << c[0] << " of " << c[1] << ", version " << c[2] << ", opens to "
              << choice << '\n'
              << ballot << '\n'
              << proof << '\n'
              << audit << '\n'
              << code << '\n';
    ectally_free(code);
  }
  return 0;
}
