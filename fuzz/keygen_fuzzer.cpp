// keygen on any parameter text.
#include "fuzz/fuzz_input.h"

// The whole input, NUL bytes included, becomes one parameter stream; run absorbs the library error
// bad text raises.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const auto texts = input.texts(1);
  ectally::fuzz::Stream params(texts[0]);
  ectally::fuzz::run([&] { return ectally::keygen(params); });
  return 0;
}
