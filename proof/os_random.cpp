/*
 * Fills a buffer with getrandom, which may return fewer bytes than asked.
 */
#include "proof/os_random.h"

#include <sys/random.h>

#include <cerrno>

#include "base/library_error.h"

namespace ectally::proof {

void os_random_bytes(unsigned char* bytes, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(bytes + filled, size - filled, 0);
    // A signal before any byte arrived is no failure: ask again at the same offset.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw LibraryError::entropy_failure();
    filled += static_cast<std::size_t>(got);
  }
}

}  // namespace ectally::proof
