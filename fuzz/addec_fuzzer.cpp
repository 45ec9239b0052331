// addec on any ballots text, with an option count in a sane range.
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const std::int32_t options = input.small_int(-2, 16);
  const auto texts = input.texts(1);
  ectally::fuzz::Stream ballots(texts[0]);
  ectally::fuzz::run([&] { return ectally::addec(ballots, options); });
  return 0;
}
