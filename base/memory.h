#pragma once
// Working memory that an operation sizes from an option count. A count whose storage could
// never fit in the machine gives the "Out of space" report at once, instead of allocating
// until the system pages itself to death or kills the process.

#include <cstddef>

namespace ectally {

// What one point costs on the heap: the point, its three coordinates and their digits.
constexpr std::size_t kPointFootprint = 384;

// Throws the "Out of space" error for `routine` when `bytes` exceed the physical memory.
void check_memory(std::size_t bytes, const char* routine);

// bytes = count * each, or the largest size_t when that overflows.
std::size_t memory_for(std::size_t count, std::size_t each);

}  // namespace ectally
