// The readers of a voter's credential on any bytes. A first byte that is even: the rest is a
// typed code; a code taken is the text typed, and the text its own symbols write. Odd: the rest
// is a signature of a fixed ballot under a fixed credential; a refusal is one line, and only the
// one signature of the seeds (no forger finds another) is taken.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "proof/credential.h"
#include "proof/signature.h"
#include "proof/strict_text.h"

namespace {

constexpr char kParams[] =
    "ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g 0";
constexpr char kBaseHash[] = "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05";
constexpr char kCredential[] = "AAHCJmX5DU+evmTjsPPm9bPrMKcSBx/nLUfcG7E3If3B 1";
constexpr char kSignature[] =
    "ABaIMaaGNPufnWpd+OMEeobWYIR4Qj8HTgZOKe/XW9PN 1 AABnZO68YUaYa6Bh4V1tS1ghGre0w49sVK2SKvtdd7PN";

void check_code(std::string_view typed) {
  namespace proof = ectally::proof;
  proof::CredentialCode code;
  const std::string problem = proof::credential_code_problem(typed, code);
  if (!problem.empty()) {
    if (problem.find('\n') != std::string::npos) std::abort();
    return;
  }
  if (code.text() != typed) std::abort();
  unsigned char symbols[proof::kCodeDataSymbols];
  for (std::size_t i = 0, s = 0; i < proof::kCodeLength && s < proof::kCodeDataSymbols; ++i) {
    if (i % 5 == 4) continue;
    symbols[s++] = static_cast<unsigned char>(std::strchr(proof::kCredentialAlphabet, typed[i]) -
                                              proof::kCredentialAlphabet);
  }
  if (proof::credential_code_of(symbols).text() != typed) std::abort();
}

void check_signature(std::string_view signature) {
  const ectally::Curve curve(ectally::Seeding::at_first_draw);
  std::vector<ectally::Point> g_h;
  if (!ectally::proof::read_point_text(curve, kParams, 2, false, g_h).empty()) std::abort();
  const std::string problem = ectally::proof::signature_problem(
      curve, g_h[0], kBaseHash, kCredential, "example ballot", signature);
  if (problem.find('\n') != std::string::npos) std::abort();
  if (problem.empty() != (signature == kSignature)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0)
    check_code(rest);
  else
    check_signature(rest);
  return 0;
}
