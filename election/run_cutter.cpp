/*
 * Scans the source piece by piece. Token and run state carry over between pieces, so a token split
 * across two counts once. Once next() returns nullopt, take_tail() gives the unfinished run and
 * the piece's unscanned bytes.
 */
#include "election/run_cutter.h"

#include <utility>

namespace ectally {

std::optional<std::string> RunCutter::next() {
  while (!gave_up_) {
    for (; at_ < piece_.size(); ++at_) {
      const char c = piece_[at_];
      if (!is_white_space(c)) {
        if (!in_token_ && tokens_ == 0) first_token_ = before_piece_ + at_;
        token_length_ = in_token_ ? token_length_ + 1 : 1;
        in_token_ = true;
        // Here at_ still points at this character, which is not yet in run_, so take_tail()
        // neither loses nor repeats it.
        if (token_length_ > kLongestWrittenToken) {
          gave_up_ = true;
          return std::nullopt;
        }
        run_ += c;
      } else if (in_token_) {
        in_token_ = false;
        if (++tokens_ == tokens_per_run_) {
          ++at_;
          return take_run();
        }
        run_ += ' ';
      } else if (!run_.empty() && run_.back() != ' ') {
        run_ += ' ';
      }
    }
    if (ended_) {
      // A final token without white space after it is still uncounted: at four tokens per run, "a
      // 0 b 1" ends with tokens_ at 3.
      if (in_token_ && tokens_ + 1 == tokens_per_run_) {
        in_token_ = false;
        return take_run();
      }
      return std::nullopt;
    }
    before_piece_ += piece_.size();
    at_ = 0;
    try {
      piece_ = source_.next_piece();
      ended_ = piece_.empty();
    } catch (...) {
      read_error_ = std::current_exception();
      piece_ = {};
      ended_ = true;
    }
  }
  return std::nullopt;
}

std::string RunCutter::take_tail() {
  std::string tail = std::move(run_);
  run_.clear();
  tail.append(piece_.data() + at_, piece_.size() - at_);
  at_ = piece_.size();
  return tail;
}

std::string RunCutter::take_run() {
  std::string run = std::move(run_);
  run_.clear();
  tokens_ = 0;
  run_start_ = first_token_;
  return run;
}

}  // namespace ectally
