// Fixed draws, for the test that holds the browser's ballots and proofs to the native ones:
// each curve context draws the same stream (splitmix64 from a fixed start), so a ballot made
// natively and one made in the module from the same calls must agree byte for byte. Linked
// only into the test module and its native twin, never into the booth or the library.

#include <cstdint>

#include "group/drbg.h"

namespace ectally {
namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15u;

std::uint64_t mixed(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

}  // namespace

// The stream's position lives in the generator's own bytes: the owner it holds in the native
// build is never made here.
Drbg::Drbg(std::optional<std::int32_t>) {}

void Drbg::generate(unsigned char* out, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (drawn_ % 8 == 0) word_ = mixed(kGolden * (drawn_ / 8 + 1));
    out[i] = static_cast<unsigned char>(word_ >> (8 * (drawn_ % 8)));
    ++drawn_;
  }
}

}  // namespace ectally
