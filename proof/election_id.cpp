/*
 * Draws an election id as random bytes in hexadecimal, and checks the form of an id given as text.
 */
#include "proof/election_id.h"

#include "proof/digest.h"
#include "proof/os_random.h"

namespace ectally::proof {

std::string draw_election_id() {
  unsigned char bytes[kElectionIdDigits / 2];
  os_random_bytes(bytes, sizeof bytes);
  return lower_hex(bytes, sizeof bytes);
}

std::string election_id_problem(std::string_view text) {
  if (text.size() != kElectionIdDigits)
    return std::to_string(text.size()) + " characters where 64 hexadecimal digits belong";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Upper case is refused because challenges take the id as text: "A" and "a" would give
    // different ones.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return "character " + std::to_string(i + 1) + " is not a lower-case hexadecimal digit";
  }
  return "";
}

}  // namespace ectally::proof
