#include "proof/result_check.h"

#include <string_view>

namespace ectally::proof {
namespace {

std::string point_name(PointNames names, std::size_t pair) {
  switch (names) {
    case PointNames::kParams:
      return pair == 0 ? "g" : "h";
    case PointNames::kPublicLine:
      return "A" + std::to_string(pair + 1);
    case PointNames::kJointKey:
      return pair == 0 ? "S1 (the joint public point Y)" : "S" + std::to_string(pair + 1);
    case PointNames::kCiphertexts:
      return "option " + std::to_string(pair / 2 + 1) + (pair % 2 == 0 ? " C1" : " C2");
    case PointNames::kPartials:
      return "the entry of option " + std::to_string(pair + 1);
  }
  return "point " + std::to_string(pair + 1);
}

bool is_separator(char c) { return c == ' ' || c == '\n'; }

}  // namespace

Verdict without_infinity(const Text& text, PointNames names) {
  // Pairs stand one after the other, every token ended by one separator (the last one by the
  // end of the text); a key share's line feed ends its public line, and its secret line
  // follows, which is no pair.
  const std::size_t pairs_at_most = names == PointNames::kPublicLine ? 3 : text.size();
  std::size_t at = 0;
  for (std::size_t pair = 0; pair < pairs_at_most && at < text.size(); ++pair) {
    if (is_separator(text[at])) {
      return {ECTALLY_E_INFINITY,
              point_name(names, pair) +
                  " of the result is the point at infinity, whose text cannot be read back"};
    }
    for (int token = 0; token < 2; ++token) {
      while (at < text.size() && !is_separator(text[at])) ++at;
      ++at;  // the separator
    }
  }
  return {};
}

Verdict unmatched_counts(const Text& counts, std::uint64_t search_bound) {
  const std::string bound = std::to_string(search_bound);
  std::string options;
  std::size_t named = 0;
  std::size_t option = 1;
  for (std::size_t at = 0; at <= counts.size(); ++option) {
    std::size_t end = counts.find(' ', at);
    if (end == Text::npos) end = counts.size();
    if (std::string_view(counts.data() + at, end - at) == bound) {
      // A message names a few dozen options at most; beyond, that there are more.
      if (++named <= 40) {
        options += (options.empty() ? "" : ", ") + std::to_string(option);
      } else if (named == 41) {
        options += ", ...";
      }
    }
    at = end + 1;
  }
  if (options.empty()) return {};
  return {ECTALLY_E_COUNT_NOT_FOUND,
          "no count below " + bound + " was found for option" + (named > 1 ? "s " : " ") + options +
              " (written as " + bound +
              "): a trustee's partial decryption is missing or repeated, or the inputs do not "
              "belong together"};
}

}  // namespace ectally::proof
