/*
 * Refuses a request larger than physical memory before anything is allocated; memory_for
 * saturates, so an overflowing product fails that check too.
 */
#include "base/memory.h"

#include <unistd.h>

#include <limits>

#include "base/library_error.h"

namespace ectally {

void check_memory(std::size_t bytes, const char* routine) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return;  // unknown: leave it to the allocator
  const auto physical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
  if (bytes > physical) throw LibraryError::out_of_space(routine);
}

std::size_t memory_for(std::size_t count, std::size_t each) {
  // Tested by division because the product could wrap: 2^61 times 384 is 0 in 64 bits.
  if (each != 0 && count > std::numeric_limits<std::size_t>::max() / each)
    return std::numeric_limits<std::size_t>::max();
  return count * each;
}

}  // namespace ectally
