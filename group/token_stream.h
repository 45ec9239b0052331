#pragma once
// Token reading over a byte source, with the rules the artifacts are read by: white space
// (space, tab, line feed, vertical tab, form feed, carriage return) separates tokens; a read
// that finds nothing but white space, or comes after a failed read, fails the stream for good
// and leaves its variable as it was. Memory stays constant however long a token is.

#include <array>
#include <cstddef>
#include <string_view>

#include "group/byte_source.h"

namespace ectally {

// A token as the radix-64 reader needs it. The reader walks a token from its last character
// to its first and stops at the first error it meets, or at the 101st digit position, so of a
// long token only a bounded tail can decide its value or its error: the characters the reader
// skips are dropped at once, and whatever lies left of the point where the walk must stop is
// dropped as the token grows.
class Token {
 public:
  void clear();
  void push(char c);
  // The characters of the token that decide its value, in order: digits, "=" and characters
  // outside the alphabet, never the skipped ones.
  std::string_view radix64_text() const { return {chars_.data(), size_}; }

  // Where the token was read, for error messages: the argument's name, its position among
  // the argument's tokens (from 1) and the start of its text.
  const char* argument() const { return argument_; }
  std::size_t position() const { return position_; }
  std::string_view opening() const { return {opening_.data(), opening_size_}; }
  bool longer_than_opening() const { return length_ > opening_size_; }

 private:
  friend class TokenStream;
  void drop_undecisive_head();

  static constexpr std::size_t kCapacity = 512;
  static constexpr std::size_t kOpening = 24;
  std::array<char, kCapacity> chars_{};
  std::size_t size_ = 0;
  std::array<char, kOpening> opening_{};
  std::size_t opening_size_ = 0;
  std::size_t length_ = 0;
  const char* argument_ = "";
  std::size_t position_ = 0;
};

class TokenStream {
 public:
  // `argument` names the text in error messages, for example "ballots"; `tokens_before` is
  // how many tokens of it stand before this stream's, when the stream reads a part of it.
  explicit TokenStream(ByteSource& source, const char* argument = "text",
                       std::size_t tokens_before = 0)
      : source_(source), argument_(argument), tokens_read_(tokens_before) {}
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;

  // Reads the next token into `token`; false when none is left or the stream has failed, and
  // then `token` is unchanged.
  bool read_token(Token& token);

  // Reads a decimal integer: an optional sign and the longest run of digits after it; the
  // first other character stays for the next read. No digit gives 0, a value beyond the int
  // range its nearest limit; both fail the stream. A read that finds nothing fails the stream
  // and leaves `value` unchanged.
  bool read_int(int& value);

  bool failed() const { return failed_; }
  // Whether the last read ended where its token ends: at white space or the end of input.
  bool at_token_end() {
    const int c = peek();
    return c < 0 || c == ' ' || (c >= '\t' && c <= '\r');
  }
  const char* argument() const { return argument_; }
  // How many tokens and numbers have been read so far.
  std::size_t tokens_read() const { return tokens_read_; }

 private:
  // The next byte without taking it, or -1 at the end of input.
  int peek() {
    if (position_ < piece_.size()) return static_cast<unsigned char>(piece_[position_]);
    return refill();
  }
  void take() { ++position_; }
  int refill();
  // Skips white space; false at the end of input or on a failed stream, which is then failed.
  bool skip_white_space();

  ByteSource& source_;
  std::string_view piece_;
  std::size_t position_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  const char* argument_;
  std::size_t tokens_read_;
};

}  // namespace ectally
