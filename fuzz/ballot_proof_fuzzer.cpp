// The ballot proof's verifier on any election, ballot and proof text, through the safe call:
// whatever the texts, it answers with a status and never crashes, leaks or hangs.
#include "ectally_proof.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const std::int32_t options = input.small_int(0, 4);
  const auto texts = input.texts(4);
  ectally_error error;
  // Any status will do: the fuzzer looks for crashes and sanitizer reports.
  (void)ectally_verify_ballot(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
                              texts[3].c_str(), options, &error);
  return 0;
}
