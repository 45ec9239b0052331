#pragma once
// The random generator of one curve context: an AES-256 CTR DRBG of its own, seeded with
// 256 bits from the operating system's entropy source.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/openssl_ptr.h"

namespace ectally {

class Drbg {
 public:
  // A seed input is mixed in as personalization: it adds to the entropy, never replaces it.
  explicit Drbg(std::optional<std::int32_t> seed_input);

  void generate(unsigned char* out, std::size_t size);

 private:
#ifdef ECTALLY_FIXED_DRAWS
  // The test build that holds two builds' ballots equal draws a fixed stream: its position.
  std::uint64_t drawn_ = 0;
  std::uint64_t word_ = 0;
#else
  RandCtxPtr rand_;
#endif
};

}  // namespace ectally
