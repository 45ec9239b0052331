// The curve context's random generator in the browser: every draw straight from the browser's
// generator (crypto.getRandomValues, which emscripten's getentropy calls), with nothing kept
// between draws. The native build's DRBG stays in the library; the interface is the same.

#include <unistd.h>

#include <algorithm>

#include "base/library_error.h"
#include "group/drbg.h"

namespace ectally {

Drbg::Drbg(std::optional<std::int32_t>) {}

void Drbg::generate(unsigned char* out, std::size_t size) {
  // getentropy hands out at most 256 bytes a call.
  for (std::size_t done = 0; done < size;) {
    const std::size_t piece = std::min<std::size_t>(size - done, 256);
    if (getentropy(out + done, piece) != 0) throw LibraryError::entropy_failure();
    done += piece;
  }
}

}  // namespace ectally
