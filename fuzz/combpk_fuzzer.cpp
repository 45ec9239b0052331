// combpk on any parameter text and any public lines.
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const auto texts = input.texts(2);
  ectally::fuzz::Stream params(texts[0]);
  ectally::fuzz::Stream public_lines(texts[1]);
  ectally::fuzz::run([&] { return ectally::combpk(params, public_lines); });
  return 0;
}
