#include "api/result_text.h"

#include <cstdlib>
#include <cstring>

#include "base/library_error.h"

namespace ectally {

char* to_c_text(const Text& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  // The exact face's report has always named the routine so: it stays as it was.
  if (copy == nullptr) throw LibraryError::out_of_space("toCharStr");
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace ectally
