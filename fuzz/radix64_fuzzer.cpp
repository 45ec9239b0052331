// The radix-64 reader on any text; whatever it reads must be below 2^300 and write back to a
// text that reads as the same value.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "group/radix64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;  // the reader takes NUL-terminated text
  ectally::BnPtr value(BN_new());
  try {
    ectally::read_radix64(text, value.get());
  } catch (const ectally::LibraryError&) {
    return 0;
  }
  if (BN_num_bits(value.get()) > 300) std::abort();
  ectally::Text written;
  ectally::append_radix64(written, value.get());
  ectally::BnPtr again(BN_new());
  ectally::read_radix64(written.c_str(), again.get());
  if (BN_cmp(value.get(), again.get()) != 0) std::abort();
  return 0;
}
