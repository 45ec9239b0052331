#pragma once
// Bytes straight from the operating system's generator, for what must not come from any state
// of ours: election ids and the weights of a batch check.

#include <cstddef>

namespace ectally::proof {

// Fills `bytes`; the entropy failure report when the system gives none.
void os_random_bytes(unsigned char* bytes, std::size_t size);

}  // namespace ectally::proof
