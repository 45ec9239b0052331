#pragma once
// The cutter of a text of ballots into runs of whole ballots, which aggregation sums on
// several threads and which a text too large for one machine is split at.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "group/byte_source.h"

namespace ectally {

inline bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// No token that the writers write is longer than this: a 44-character x or a parity.
constexpr std::size_t kLongestWrittenToken = 64;

// Cuts the text of a byte source into runs of a fixed number of tokens, the tokens being the
// runs of characters between white space, each run's white space made single spaces (which
// the reading rules cannot tell from any other white space). It gives up at a token longer
// than any the writers write: such a text is the sequential reader's from there on, in its
// constant memory. What is left, fewer tokens than a run, stays in the tail; a read that
// fails is kept to be met where the reading gets to it.
class RunCutter {
 public:
  RunCutter(ByteSource& source, std::size_t tokens_per_run)
      : source_(source), tokens_per_run_(tokens_per_run) {}

  // The next run, or nullopt once there is no whole run more or the cutter has given up.
  std::optional<std::string> next();

  // What was read after the last run and is in no run: the run begun, and the rest of the
  // piece being read, which the source will not hand out again.
  std::string take_tail();
  // Where in the source's text the run last handed out starts: the offset of its first token.
  std::uint64_t run_start() const { return run_start_; }
  // Whether the source has been read to its end (or its error).
  bool ended() const { return ended_; }
  // Whether the cutter gave up at a token longer than any the writers write.
  bool gave_up() const { return gave_up_; }
  std::exception_ptr read_error() const { return read_error_; }
  ByteSource& source() { return source_; }

 private:
  std::string take_run();

  ByteSource& source_;
  std::size_t tokens_per_run_;
  std::string_view piece_;
  std::size_t at_ = 0;
  std::uint64_t before_piece_ = 0;  // the bytes of the pieces before piece_
  std::uint64_t first_token_ = 0;   // where the run being cut starts
  std::uint64_t run_start_ = 0;
  bool ended_ = false;
  bool gave_up_ = false;
  bool in_token_ = false;
  std::size_t token_length_ = 0;
  std::size_t tokens_ = 0;
  std::string run_;
  std::exception_ptr read_error_;
};

}  // namespace ectally
