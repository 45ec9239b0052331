#include "group/text.h"

#include <unistd.h>

#include <stdexcept>

#include "group/library_error.h"

namespace ectally {
namespace {

// A result larger than the machine's memory can never be built; refusing it at once keeps an
// absurd option count from paging the machine to death before the allocation gives out.
std::size_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}

}  // namespace

void reserve_text(Text& text, std::size_t size, const char* routine) {
  if (size > physical_memory()) throw LibraryError::out_of_space(routine);
  try {
    text.reserve(size);
  } catch (const std::length_error&) {
    throw LibraryError::out_of_space(routine);
  } catch (const std::bad_alloc&) {
    throw LibraryError::out_of_space(routine);
  }
}

}  // namespace ectally
