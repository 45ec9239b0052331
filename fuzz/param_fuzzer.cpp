// param with any seed input.
#include "fuzz/fuzz_input.h"

// Up to four leading bytes form the seed, first byte highest: 01 02 gives 258, empty input 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t seed = 0;
  for (std::size_t i = 0; i < size && i < 4; ++i) seed = (seed << 8) | data[i];
  ectally::fuzz::run([&] { return ectally::param(static_cast<std::int32_t>(seed)); });
  return 0;
}
