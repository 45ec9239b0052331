#pragma once
// Working memory that an operation sizes from an option count. A count whose storage could
// never fit in the machine gives the "Out of space" report at once, instead of allocating
// until the system pages itself to death or kills the process.

#include <cstddef>

namespace ectally {

// What one point is counted at when an operation sizes its memory. A point holds its three
// coordinates inline (about 100 bytes); the larger figure stays so that the same option counts
// give the same reports.
constexpr std::size_t kPointFootprint = 384;

// Throws the "Out of space" error for `routine` when `bytes` exceed the physical memory.
void check_memory(std::size_t bytes, const char* routine);

// bytes = count * each, or the largest size_t when that overflows.
std::size_t memory_for(std::size_t count, std::size_t each);

}  // namespace ectally
