// dec on any secret text and any aggregate.
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const auto texts = input.texts(2);
  ectally::fuzz::Stream aggregate(texts[1]);
  ectally::fuzz::run([&] { return ectally::dec(texts[0].c_str(), aggregate); });
  return 0;
}
