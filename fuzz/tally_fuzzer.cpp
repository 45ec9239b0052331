// tally on any parameter, aggregate and partial decryption texts, with an option count in a
// sane range.
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const std::int32_t options = input.small_int(-2, 8);
  const auto texts = input.texts(3);
  ectally::fuzz::Stream params(texts[0]);
  ectally::fuzz::Stream aggregate(texts[1]);
  ectally::fuzz::Stream partials(texts[2]);
  ectally::fuzz::run([&] { return ectally::tally(params, aggregate, partials, options); });
  return 0;
}
