// enc on any parameter and joint key texts, with a choice and an option count in a sane range.
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const std::int32_t options = input.small_int(-2, 6);
  const std::int32_t choice = input.small_int(-2, 8);
  const auto texts = input.texts(2);
  ectally::fuzz::Stream params(texts[0]);
  ectally::fuzz::Stream joint_key(texts[1]);
  ectally::fuzz::run([&] { return ectally::enc(params, joint_key, choice, options); });
  return 0;
}
