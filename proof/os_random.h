#pragma once
// Bytes straight from the operating system's generator, for what must not come from any state
// of ours: election ids and the seed of a batch check's weights.

#include <cstddef>

namespace ectally::proof {

// The most bytes one draw gives: the system's own limit for a read that is never cut short.
constexpr std::size_t kMostOsRandomBytes = 256;

// Fills `bytes` (at most kMostOsRandomBytes of them) in one read; the entropy failure report
// when the system gives fewer or none.
void os_random_bytes(unsigned char* bytes, std::size_t size);

}  // namespace ectally::proof
