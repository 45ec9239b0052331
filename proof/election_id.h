#pragma once
// The election id of a version-2 record: 32 bytes from the operating system, written as 64
// lower-case hexadecimal digits. Every version-2 challenge names it first, so that no proof
// moves to another election, even one with the same parameters, keys and option count.

#include <cstddef>
#include <string>
#include <string_view>

namespace ectally::proof {

inline constexpr std::size_t kElectionIdDigits = 64;

// A fresh id; the entropy failure report when the operating system gives no bytes.
std::string draw_election_id();

// "" when `text` is an election id as written (exactly 64 lower-case hexadecimal digits),
// otherwise what is wrong with it.
std::string election_id_problem(std::string_view text);

}  // namespace ectally::proof
