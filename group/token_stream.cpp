#include "group/token_stream.h"

#include <climits>

#include "base/constant_time.h"

namespace ectally {
namespace {

bool is_white_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Characters with codes 1 to 32 never decide a radix-64 value.
bool is_skipped(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// The walk places at most 100 digit positions, and one digit after a pad is held back as a
// carry, so it stops at the 102nd digit from the right at the latest.
constexpr std::size_t kDigitsThatCanMatter = 102;
// With more than two "=" to its right, any digit or foreign character stops the walk.
constexpr std::size_t kPadsThatStopDigits = 3;

}  // namespace

void Token::clear() {
  size_ = 0;
  opening_size_ = 0;
  length_ = 0;
}

void Token::push(char c) {
  if (opening_size_ < kOpening) opening_[opening_size_++] = c;
  ++length_;
  if (is_skipped(c)) return;
  if (size_ == kCapacity) drop_undecisive_head();
  chars_[size_++] = c;
}

void Token::drop_undecisive_head() {
  // Walk from the right as the radix-64 reader does and find where it must stop whatever
  // stands to the left; everything left of that point can be dropped.
  std::size_t digits = 0;
  std::size_t pads = 0;
  std::size_t keep_from = 0;
  std::size_t i = size_;
  while (i > 0) {
    const char c = chars_[--i];
    if (c == '=') {
      if (++pads < kPadsThatStopDigits) continue;
      // Further pads to the left change nothing; the first other character stops the walk
      // with an input format error. Keep that one and the tail from the third pad.
      std::size_t stop = i;
      while (stop > 0 && chars_[stop - 1] == '=') --stop;
      std::size_t out = 0;
      if (stop > 0) chars_[out++] = chars_[stop - 1];
      for (std::size_t j = i; j < size_; ++j) chars_[out++] = chars_[j];
      size_ = out;
      return;
    }
    if (!ct::is_digit(c) || ++digits == kDigitsThatCanMatter) {
      keep_from = i;
      break;
    }
  }
  std::size_t out = 0;
  for (std::size_t j = keep_from; j < size_; ++j) chars_[out++] = chars_[j];
  size_ = out;
}

int TokenStream::refill() {
  if (at_end_) return -1;
  piece_ = source_.next_piece();
  position_ = 0;
  if (piece_.empty()) {
    at_end_ = true;
    return -1;
  }
  return static_cast<unsigned char>(piece_[0]);
}

bool TokenStream::skip_white_space() {
  if (failed_) return false;
  int c = peek();
  while (c >= 0 && is_white_space(c)) {
    take();
    c = peek();
  }
  if (c < 0) failed_ = true;
  return !failed_;
}

bool TokenStream::read_token(Token& token) {
  if (!skip_white_space()) return false;
  token.clear();
  token.argument_ = argument_;
  token.position_ = ++tokens_read_;
  for (int c = peek(); c >= 0 && !is_white_space(c); c = peek()) {
    token.push(static_cast<char>(c));
    take();
  }
  return true;
}

bool TokenStream::read_int(int& value) {
  if (!skip_white_space()) return false;
  ++tokens_read_;
  bool negative = false;
  int c = peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    take();
    c = peek();
  }
  // The magnitude saturates just above what an int can hold, so any run of digits costs
  // constant memory.
  constexpr long long kBeyond = static_cast<long long>(INT_MAX) + 2;
  long long magnitude = 0;
  bool any_digit = false;
  for (; c >= '0' && c <= '9'; c = peek()) {
    any_digit = true;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kBeyond) magnitude = kBeyond;
    take();
  }
  if (!any_digit) {
    value = 0;
    failed_ = true;
    return false;
  }
  const long long signed_value = negative ? -magnitude : magnitude;
  if (signed_value > INT_MAX) {
    value = INT_MAX;
    failed_ = true;
  } else if (signed_value < INT_MIN) {
    value = INT_MIN;
    failed_ = true;
  } else {
    value = static_cast<int>(signed_value);
  }
  return !failed_;
}

}  // namespace ectally
