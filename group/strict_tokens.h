#pragma once
// Strict reading of single tokens, exactly as the writers write them: the one reading that the
// checks of the safe calls and the proof verifiers share, each with its own framing of a text.
// Problems are returned as text naming what is wrong; nothing here throws for a malformed
// token.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ectally {

// A number below 2^256 has at most 43 radix-64 digits: 44 characters with the pad.
constexpr std::size_t kLongestNumberToken = 44;

// "token 5 (\"AAAB\")", the token cut at 24 bytes, bytes that are not printable as \xNN.
std::string token_name(std::size_t position, std::string_view token);

// What is wrong with `token` as canonical radix-64 of a nonzero number (the alphabet, a length
// that is a multiple of four, no extra leading "AAAA"), or "" when nothing is.
std::string canonical_radix64_problem(std::string_view token);

// What is wrong with `token` as an x coordinate below p, or "" with its value left in `x`
// (least significant limb first). A canonical token longer than any number below 2^256 is
// refused with `too_long`.
std::string x_coordinate_problem(std::string_view token, const char* too_long,
                                 std::uint64_t (&x)[5]);
// Whether `token` is a parity the writers write: "0" or "1".
inline bool is_parity(std::string_view token) { return token == "0" || token == "1"; }

}  // namespace ectally
