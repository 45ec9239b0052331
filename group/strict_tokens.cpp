#include "group/strict_tokens.h"

#include "base/constant_time.h"
#include "field/fp.h"
#include "group/error_place.h"
#include "group/radix64.h"

namespace ectally {

std::string token_name(std::size_t position, std::string_view token) {
  return "token " + std::to_string(position) + " (\"" + printable(token.substr(0, 24)) +
         (token.size() > 24 ? "\"...)" : "\")");
}

std::string canonical_radix64_problem(std::string_view token) {
  for (char c : token)
    if (!ct::is_digit(c)) return "a character outside the radix-64 alphabet";
  if (token.size() % 4 != 0) return "not canonical radix-64: its length is no multiple of 4";
  // Four "A" digits are 24 zero bits, so zero itself, "AAAA", is refused here too.
  if (token.substr(0, 4) == "AAAA") return "not canonical radix-64: an extra leading \"AAAA\"";
  return "";
}

std::string x_coordinate_problem(std::string_view token, const char* too_long,
                                 std::uint64_t (&x)[5]) {
  // A canonical token, which is what a writer writes, is read at once; any other is read again
  // below for the name of its first fault.
  if (read_canonical_radix64_var(token, kLongestNumberToken, x))
    return field::below_var(x, field::kP) ? "" : "an x coordinate at or above p";
  std::string problem = canonical_radix64_problem(token);
  if (!problem.empty()) return problem;
  if (token.size() > kLongestNumberToken) return too_long;
  read_radix64(token, x);
  if (!field::below_var(x, field::kP)) return "an x coordinate at or above p";
  return "";
}

}  // namespace ectally
