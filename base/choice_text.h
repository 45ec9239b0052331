#pragma once
// The voter's choice as typed: a line of decimal digits, read without a branch or a memory index
// on its characters, which are as secret as the choice itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/constant_time.h"

namespace ectally::ct {

// The most digits a choice has (option counts stay below a million).
constexpr std::size_t kMostChoiceDigits = 6;

// The choice on the first line of text[0..size): digits 1 to 9 then up to five more, ended by
// "\n", "\r\n", a lone "\r" at the end, or the end of the text. Returns it with `is_choice` all
// ones, or 0 with `is_choice` 0 for anything else. Every byte of the text is looked at alike;
// only `size`, which is how much was read, steers the loop.
inline std::uint32_t choice_of_text(const unsigned char* text, std::size_t size,
                                    std::uint32_t& is_choice) {
  std::uint32_t ended = 0;  // all ones from the line's end on
  std::uint32_t well_formed = ~0u;
  std::uint32_t digits = 0;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t c = text[i];
    const std::uint32_t next = i + 1 < size ? text[i + 1] : '\n';
    const std::uint32_t line_end =
        in_range(c, '\n', '\n') | (in_range(c, '\r', '\r') & in_range(next, '\n', '\n'));
    ended |= line_end;
    const std::uint32_t live = ~ended;
    const std::uint32_t digit = in_range(c, '0', '9');
    const std::uint32_t leading_zero = in_range(digits, 0, 0) & in_range(c, '0', '0');
    well_formed &= ~live | (digit & ~leading_zero);
    // Past six digits the value may wrap, but the count then refuses it anyway.
    value = (live & (value * 10 + (c - '0'))) | (~live & value);
    digits += live & 1u;
  }
  is_choice = well_formed & in_range(digits, 1, kMostChoiceDigits);
  return value & is_choice;
}

// What a voter typed, as far as a refusal may say.
enum class TypedChoice { kChoice, kNoChoice, kMoreLines };

// The choice of 1 to `options` in typed[0..size), one line; `more` says whether input went on
// past what was read, which the reads themselves tell. `choice` is set for kChoice and 0
// otherwise. Whether a line follows the first, and whether the text is a choice in range, are
// all that is declassified.
TypedChoice read_typed_choice(const unsigned char* typed, std::size_t size, bool more,
                              std::int32_t options, std::int32_t& choice);

// The refusal of typed text that is no choice, naming where it came from (`source`) and what a
// choice must be, never what was typed.
std::string typed_choice_refusal(TypedChoice typed, const std::string& source,
                                 std::int32_t options);

}  // namespace ectally::ct
