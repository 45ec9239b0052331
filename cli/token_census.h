#pragma once
// A count of a text argument's tokens as its bytes pass to the operation, for the warnings of
// the command line: how many there are, and the first that stands where a parity belongs
// (every second token of point token pairs) without being "0" or "1". The bytes pass on
// unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "group/byte_source.h"

namespace ectally {

class TokenCensus final : public ByteSource {
 public:
  explicit TokenCensus(ByteSource& input) : input_(input) {}
  std::string_view next_piece() override;
  // Reads whatever the operation left unread, so that the counts cover the whole text.
  void finish();

  std::uint64_t tokens() const { return tokens_; }
  // The position (from 1) of the first token where a parity belongs that is none, or 0.
  std::uint64_t stray_parity() const { return stray_parity_; }
  // Its opening, at most 24 characters, and whether it is longer.
  const std::string& stray_parity_opening() const { return stray_opening_; }
  bool stray_parity_longer() const { return stray_longer_; }

 private:
  void end_token();

  ByteSource& input_;
  bool ended_ = false;
  bool in_token_ = false;
  std::uint64_t tokens_ = 0;
  std::uint64_t length_ = 0;  // of the token being read
  std::string opening_;
  std::uint64_t stray_parity_ = 0;
  std::string stray_opening_;
  bool stray_longer_ = false;
};

}  // namespace ectally
