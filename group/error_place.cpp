/*
 * Words a stopped token read for people: one function tells where from the token itself, the other
 * rescans the text to tell why.
 */
#include "group/error_place.h"

#include "base/constant_time.h"

namespace ectally {

std::string token_place(const Token& token) {
  std::string place = token.argument();
  place += ": token " + std::to_string(token.position()) + " (\"" + printable(token.opening());
  place += token.longer_than_opening() ? "\"...)" : "\")";
  return place;
}

std::string radix64_problem(LibraryError::Kind kind, std::string_view text) {
  if (kind == LibraryError::Kind::kTooManyDigits) return "more than 100 radix-64 digit positions";
  if (kind == LibraryError::Kind::kNumberTooBig) return "its value is 2^300 or more";
  // The reader walks from the last character to the first: name what it met first.
  int pads = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (*it == '=') {
      ++pads;
    } else if (!ct::is_digit(*it)) {
      return "'" + printable(std::string_view(&*it, 1)) + "' is not a radix-64 digit";
    } else if (pads > 2) {
      // With "#A===" the count is 3 when A is met, so this is reported and '#' is never reached.
      return "a radix-64 digit stands left of more than two '='";
    }
  }
  // Reached when the scan objects to nothing, as with empty text or "A==".
  return "not a radix-64 number";
}

}  // namespace ectally
