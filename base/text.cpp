/*
 * Words a count for messages and reserves text buffers, turning the string's own allocation
 * failures into the library's error.
 */
#include "base/text.h"

#include <stdexcept>
#include <string>

#include "base/library_error.h"
#include "base/memory.h"

namespace ectally {

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void reserve_text(Text& text, std::size_t size, const char* routine) {
  check_memory(size, routine);
  try {
    text.reserve(size);
  } catch (const std::length_error&) {
    throw LibraryError::out_of_space(routine);
  } catch (const std::bad_alloc&) {
    throw LibraryError::out_of_space(routine);
  }
}

}  // namespace ectally
