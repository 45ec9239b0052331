#pragma once
// Branch-free helpers for the digits of secret scalars, and the markers with which the timing
// check tells valgrind which bytes are secret (they compile to nothing in normal builds).

#include <cstddef>
#include <cstdint>

#if defined(ECTALLY_CTIME_CHECK)
#include <valgrind/memcheck.h>
#endif

namespace ectally::ct {

// All ones when low <= c <= high, else 0; c, low and high below 2^16.
inline std::uint32_t in_range(std::uint32_t c, std::uint32_t low, std::uint32_t high) {
  return (((c - low) | (high - c)) >> 31) - 1;
}

// All ones when v >= k, else 0; v and k below 2^16.
inline std::uint32_t at_least(std::uint32_t v, std::uint32_t k) { return ((v - k) >> 31) - 1; }

// All ones when low <= v <= high, else 0, for any 32-bit v, low and high.
inline std::uint32_t in_range_32(std::int32_t v, std::int32_t low, std::int32_t high) {
  const auto below = static_cast<std::uint64_t>(std::int64_t{v} - low);
  const auto above = static_cast<std::uint64_t>(std::int64_t{high} - v);
  return static_cast<std::uint32_t>((below | above) >> 63) - 1;
}

// The radix-64 digit of a character, and a mask that is all ones when it is one.
inline std::uint32_t digit_of(std::uint32_t c, std::uint32_t& is_digit) {
  const std::uint32_t upper = in_range(c, 'A', 'Z');
  const std::uint32_t lower = in_range(c, 'a', 'z');
  const std::uint32_t decimal = in_range(c, '0', '9');
  const std::uint32_t plus = in_range(c, '+', '+');
  const std::uint32_t slash = in_range(c, '/', '/');
  is_digit = upper | lower | decimal | plus | slash;
  return (upper & (c - 'A')) | (lower & (c - 'a' + 26)) | (decimal & (c - '0' + 52)) | (plus & 62) |
         (slash & 63);
}

// Whether a character is a radix-64 digit: the one test of the alphabet, for every reader.
inline bool is_digit(char c) {
  std::uint32_t is_digit = 0;
  digit_of(static_cast<unsigned char>(c), is_digit);
  return is_digit != 0;
}

// The character of a radix-64 digit v < 64.
inline char char_of(std::uint32_t v) {
  std::uint32_t c = v + 'A';
  c += at_least(v, 26) & 6;   // 'a' = 26 + 71
  c -= at_least(v, 52) & 75;  // '0' = 52 - 4
  c -= at_least(v, 62) & 15;  // '+' = 62 - 19
  c += at_least(v, 63) & 3;   // '/' = 63 - 16
  return static_cast<char>(c);
}

// The timing check marks secret bytes as undefined, so that valgrind reports every branch and
// memory index that depends on them; a value that is public by design is declassified.
inline void classify(const void* data, std::size_t size) {
#if defined(ECTALLY_CTIME_CHECK)
  VALGRIND_MAKE_MEM_UNDEFINED(data, size);
#else
  (void)data;
  (void)size;
#endif
}

inline void declassify(const void* data, std::size_t size) {
#if defined(ECTALLY_CTIME_CHECK)
  VALGRIND_MAKE_MEM_DEFINED(data, size);
#else
  (void)data;
  (void)size;
#endif
}

// The length of a NUL-terminated text whose characters may be secret, counting at most `most`
// of them. Where the text ends is public (a secret line's length is always the same), so each
// character's being the end is declassified before it steers the loop; nothing else of the
// character is looked at.
inline std::size_t public_length(const char* text, std::size_t most) {
  for (std::size_t i = 0; i < most; ++i) {
    unsigned char at_end =
        static_cast<unsigned char>(in_range(static_cast<unsigned char>(text[i]), 0, 0) & 1u);
    declassify(&at_end, sizeof at_end);
    if (at_end != 0) return i;
  }
  return most;
}

}  // namespace ectally::ct
