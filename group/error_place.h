#pragma once
// Error messages for people: which argument and token stopped a call, and why.

#include <string>
#include <string_view>

#include "base/library_error.h"
#include "base/printable.h"
#include "group/token_stream.h"

namespace ectally {

// "ballots: token 17 (\"A#Bc\")": the argument, the token's position and the start of its
// text, with bytes that are not printable written as \xNN.
std::string token_place(const Token& token);

// Why the radix-64 reader stopped on a token whose deciding characters are `text`, for
// example "'#' is not a radix-64 digit".
std::string radix64_problem(LibraryError::Kind kind, std::string_view text);

}  // namespace ectally
