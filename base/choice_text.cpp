/*
 * Judges typed text with masks instead of branches on its characters, then reveals just two
 * verdicts: whether more lines follow and whether the choice is an option.
 */
#include "base/choice_text.h"

#include "base/wipe.h"

namespace ectally::ct {

TypedChoice read_typed_choice(const unsigned char* typed, std::size_t size, bool more,
                              std::int32_t options, std::int32_t& choice) {
  const std::uint32_t more_mask = more ? ~0u : 0u;
  std::uint32_t ended = 0;  // all ones from the first line feed on
  std::uint32_t after = 0;  // all ones when a byte follows it
  for (std::size_t i = 0; i < size; ++i) {
    // Updated before `ended`, so the line feed does not count as following itself: "7\n" leaves
    // `after` 0, "7\n8" sets it at the 8.
    after |= ended;
    ended |= in_range(typed[i], '\n', '\n');
  }
  std::uint32_t lines_follow = after | (ended & more_mask);
  declassify(&lines_follow, sizeof lines_follow);
  std::uint32_t is_choice = 0;
  choice = static_cast<std::int32_t>(choice_of_text(typed, size, is_choice));
  // Unread input without a line feed so far rules out a choice too, since the digits seen may be
  // only part of the line.
  std::uint32_t is_option = is_choice & ~more_mask & in_range_32(choice, 1, options);
  declassify(&is_option, sizeof is_option);
  if (lines_follow == 0 && is_option != 0) return TypedChoice::kChoice;
  field::wipe(&choice, sizeof choice);
  return lines_follow != 0 ? TypedChoice::kMoreLines : TypedChoice::kNoChoice;
}

std::string typed_choice_refusal(TypedChoice typed, const std::string& source,
                                 std::int32_t options) {
  const std::string asked = "a whole number from 1 to " + std::to_string(options);
  if (typed == TypedChoice::kMoreLines)
    return source + ": more than one line; the choice is one line, " + asked;
  return source + " line 1: not a choice (" + asked + ")";
}

}  // namespace ectally::ct
