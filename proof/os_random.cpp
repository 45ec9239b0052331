#include "proof/os_random.h"

#include <sys/random.h>

#include <cerrno>

#include "base/library_error.h"
#include "base/posix_io.h"

namespace ectally::proof {

void os_random_bytes(unsigned char* bytes, std::size_t size) {
  // Up to 256 bytes the system gives all or nothing: a read that comes back short is a source
  // that is broken or faked, and a broken source is refused rather than trusted for part.
  if (size > kMostOsRandomBytes) throw LibraryError::internal("os_random_bytes");
  const ssize_t got = retry_interrupted([&] { return getrandom(bytes, size, 0); });
  if (got != static_cast<ssize_t>(size)) throw LibraryError::entropy_failure();
}

}  // namespace ectally::proof
