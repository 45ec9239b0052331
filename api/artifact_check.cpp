#include "api/artifact_check.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "base/constant_time.h"
#include "group/error_place.h"
#include "group/group.h"
#include "group/strict_tokens.h"

namespace ectally {
namespace {

struct Layout {
  const char* name;
  std::size_t pairs;           // point token pairs, or 0 for the secret line
  bool space_after_each_pair;  // the partial decryption's form
  bool parities_are_zero;      // param always writes the even root
};

Verdict invalid(const Layout& layout, std::size_t position, std::string_view token,
                const std::string& problem) {
  return {ECTALLY_E_INVALID,
          std::string(layout.name) + ": " + token_name(position, token) + ": " + problem};
}

Verdict invalid(const Layout& layout, const std::string& problem) {
  return {ECTALLY_E_INVALID, std::string(layout.name) + ": " + problem};
}

// The point of even y at `token` goes to `point`.
std::string coordinate_problem(const Curve& curve, std::string_view token, Point& point) {
  std::uint64_t x[5];
  std::string problem = x_coordinate_problem(token, "longer than any coordinate below p", x);
  if (!problem.empty()) return problem;
  if (!decompress(curve, x, 0, point)) return "no curve point has this x coordinate";
  return "";
}

// The secret line, read in constant time: no branch and no memory index depends on any of its
// characters, only on its length and on the verdict, which are public.
Verdict check_secret_line(const Layout& layout, std::string_view text) {
  std::uint32_t well_formed = 0;
  if (text.size() == kSecretLineLength) {
    well_formed = ct::in_range(static_cast<unsigned char>(text[0]), 'A', 'A') &
                  ct::in_range(static_cast<unsigned char>(text[1]), 'I', 'P');
    for (std::size_t i = 0; i < kSecretLineLength; ++i) {
      std::uint32_t is_digit = 0;
      ct::digit_of(static_cast<unsigned char>(text[i]), is_digit);
      well_formed &= is_digit;
    }
  }
  ct::declassify(&well_formed, sizeof well_formed);
  if (well_formed == 0)
    return invalid(layout,
                   "not a secret line: one radix-64 integer of exactly 256 bits, 44 characters, "
                   "and nothing else");
  return {};
}

}  // namespace

CheckContext::CheckContext() : curve(Seeding::at_first_draw) {}

Verdict check_artifact(std::int32_t kind, const char* text, std::int32_t option_count) {
  const std::size_t length = kind == ECTALLY_SECRET_LINE
                                 ? ct::public_length(text, kSecretLineLength + 1)
                                 : std::string_view(text).size();
  return check_artifact(kind, std::string_view(text, length), option_count);
}

Verdict check_artifact(std::int32_t kind, std::string_view text, std::int32_t option_count,
                       std::vector<Point>* points, const CheckContext* given) {
  if (option_count < 0) return {ECTALLY_E_ARGUMENT, "check: the option count is negative"};
  const auto options = static_cast<std::size_t>(option_count);
  Layout layout{};
  switch (kind) {
    case ECTALLY_PARAMS:
      layout = {"params", 2, false, true};
      break;
    case ECTALLY_PUBLIC_LINE:
      layout = {"public line", 3, false, false};
      break;
    case ECTALLY_JOINT_KEY:
      layout = {"joint key", 3, false, false};
      break;
    case ECTALLY_BALLOT:
      layout = {"ballot", 2 * options, false, false};
      break;
    case ECTALLY_AGGREGATE:
      layout = {"aggregate", 2 * options, false, false};
      break;
    case ECTALLY_PARTIAL:
      layout = {"partial decryption", options, true, false};
      break;
    case ECTALLY_SECRET_LINE:
      return check_secret_line({"secret line", 0, false, false}, text);
    default:
      return {ECTALLY_E_ARGUMENT, "check: unknown artifact kind"};
  }

  // Tokens are separated by single spaces, and a partial decryption ends every pair with one.
  // The tokens are checked in order, so the first wrong one is the one named.
  const std::string_view all = text;
  const std::size_t expected = 2 * layout.pairs;
  std::optional<CheckContext> own;
  const CheckContext& context = given != nullptr ? *given : own.emplace();
  const Curve& curve = context.curve;
  std::size_t count = 0;
  Point point(curve);
  if (points != nullptr) points->clear();
  for (std::size_t at = 0; at < all.size();) {
    ++count;
    std::size_t end = at;
    while (end < all.size() && !std::isspace(static_cast<unsigned char>(all[end]))) ++end;
    const std::string_view token = all.substr(at, end - at);
    const std::size_t position = count;
    if (count > expected) {
      return invalid(layout, position, token,
                     "more than the " + std::to_string(expected) + " tokens that belong here");
    }
    if (token.empty()) {
      return invalid(layout, position, token,
                     "empty: two spaces in a row, or the point at infinity");
    }
    if (count % 2 == 1) {
      const std::string problem = coordinate_problem(curve, token, point);
      if (!problem.empty()) return invalid(layout, position, token, problem);
    } else if (layout.parities_are_zero ? token != "0" : !is_parity(token)) {
      return invalid(layout, position, token,
                     layout.parities_are_zero ? "a parity other than \"0\", which param writes"
                                              : "a parity other than \"0\" or \"1\"");
    } else if (points != nullptr) {
      if (token == "1") curve.negate(point);
      points->push_back(point);
    }
    const bool last = position == expected;
    const bool needs_space = !last || layout.space_after_each_pair;
    if (end < all.size() && all[end] != ' ') {
      return invalid(layout, position, token,
                     "followed by a white space character other than one space");
    }
    if (needs_space && end == all.size()) {
      if (!last) break;  // too few tokens, said below
      return invalid(layout, position, token, "not followed by the space that ends its pair");
    }
    if (!needs_space && end + 1 == all.size()) {
      return invalid(layout, position, token, "followed by a space at the end");
    }
    at = end + 1;
  }
  if (count < expected) {
    return invalid(layout,
                   std::to_string(count) + " tokens where " + std::to_string(expected) + " belong");
  }
  return {};
}

}  // namespace ectally
