#include "proof/election_id.h"

#include <sys/random.h>

#include <cerrno>

#include "base/library_error.h"
#include "proof/digest.h"

namespace ectally::proof {

std::string draw_election_id() {
  unsigned char bytes[kElectionIdDigits / 2];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw LibraryError::entropy_failure();
    filled += static_cast<std::size_t>(got);
  }
  return lower_hex(bytes, sizeof bytes);
}

std::string election_id_problem(std::string_view text) {
  if (text.size() != kElectionIdDigits)
    return std::to_string(text.size()) + " characters where 64 hexadecimal digits belong";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return "character " + std::to_string(i + 1) + " is not a lower-case hexadecimal digit";
  }
  return "";
}

}  // namespace ectally::proof
