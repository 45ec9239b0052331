/*
 * Counts the white-space-separated tokens of the pieces it passes on from input_. The token state
 * outlives each call, so a token split between two pieces counts once, and the empty piece that
 * ends the text closes a last token.
 */
#include "cli/token_census.h"

namespace ectally {
namespace {

constexpr std::size_t kOpening = 24;

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string_view TokenCensus::next_piece() {
  if (ended_) return {};
  const std::string_view piece = input_.next_piece();
  for (const char c : piece) {
    if (is_white_space(c)) {
      if (in_token_) end_token();
      continue;
    }
    if (!in_token_) {
      in_token_ = true;
      ++tokens_;
      length_ = 0;
      opening_.clear();
    }
    if (length_++ < kOpening) opening_.push_back(c);
  }
  if (piece.empty()) {
    ended_ = true;
    if (in_token_) end_token();
  }
  return piece;
}

void TokenCensus::finish() {
  while (!next_piece().empty()) {
  }
}

void TokenCensus::end_token() {
  in_token_ = false;
  const bool parity_place = tokens_ % 2 == 0;
  // In "a 1 b 2" token 4 stands in a parity place as "2", so stray_parity_ becomes 4 and later
  // strays leave it alone.
  if (!parity_place || stray_parity_ != 0) return;
  if (length_ == 1 && (opening_[0] == '0' || opening_[0] == '1')) return;
  stray_parity_ = tokens_;
  stray_opening_ = opening_;
  stray_longer_ = length_ > kOpening;
}

}  // namespace ectally
