// The curve context's random generator in the browser: every draw straight from the browser's
// generator, crypto.getRandomValues, with nothing kept between draws. The native build's DRBG
// stays in the library; the interface is the same.
//
// emscripten's getentropy asks the browser for one byte a call, which took a third of a
// ballot's time in Chromium; here each draw is one call that fills the module's memory in place,
// so no copy of the bytes stays in the page's JavaScript either.

#include <emscripten.h>

#include <algorithm>

#include "base/library_error.h"
#include "group/drbg.h"

namespace {

// 1 when the browser filled [out, out + size), 0 when it has no generator or refused.
EM_JS(int, booth_random_fill, (unsigned char* out, std::size_t size), {
  try {
    crypto.getRandomValues(HEAPU8.subarray(out, out + size));
    return 1;
  } catch (e) {
    return 0;
  }
});

}  // namespace

namespace ectally {

Drbg::Drbg(std::optional<std::int32_t>) {}

void Drbg::generate(unsigned char* out, std::size_t size) {
  // getRandomValues fills at most 65536 bytes a call.
  for (std::size_t done = 0; done < size;) {
    const std::size_t piece = std::min<std::size_t>(size - done, 65536);
    if (booth_random_fill(out + done, piece) != 1) throw LibraryError::entropy_failure();
    done += piece;
  }
}

}  // namespace ectally
