/*
 * Runs a whole election in memory through the exported C calls, each step's text feeding the next.
 * Construction makes the parameters, a key share for each trustee and the joint key; `ballot`
 * encrypts under that key, and `count` decrypts an aggregate with the secret lines of all trustees
 * and tallies the result. The aggregate itself comes from the caller.
 */
#pragma once
// A small election run through the exported functions: parameters, trustees, joint key.

#include <string>
#include <vector>

#include "ectally.h"
#include "tests/test_support.h"

namespace ectally::testing {

struct KeyShare {
  std::string public_line;
  std::string secret_line;
};

// Cuts at the first line feed: "P\nS" gives "P" and "S". A share without one comes back whole in
// both members, because npos + 1 wraps to 0.
inline KeyShare split_share(const std::string& share) {
  const auto line_feed = share.find('\n');
  return {share.substr(0, line_feed), share.substr(line_feed + 1)};
}

class Election {
 public:
  explicit Election(int trustees) : params_(take(::param(1))) {
    std::string lines;
    for (int t = 0; t < trustees; ++t) {
      shares_.push_back(split_share(take(::keygen(params_.c_str()))));
      // combpk gets one public line per trustee, each ended by a line feed.
      lines += shares_.back().public_line + "\n";
    }
    joint_key_ = take(::combpk(params_.c_str(), lines.c_str()));
  }

  const std::string& params() const { return params_; }
  const std::string& joint_key() const { return joint_key_; }
  const std::vector<KeyShare>& shares() const { return shares_; }

  std::string ballot(int choice, int options) const {
    return take(::enc(params_.c_str(), joint_key_.c_str(), choice, options));
  }

  std::string ballots(const std::vector<int>& choices, int options) const {
    std::string all;
    for (int choice : choices) all += ballot(choice, options) + " ";
    return all;
  }

  // The partial decryptions of the trustees listed, concatenated in that order.
  std::string partials(const std::string& aggregate, const std::vector<int>& trustees) const {
    // Trustees are counted from 0 here, and nothing is put between two partials.
    std::string all;
    for (int t : trustees)
      all +=
          take(::dec(shares_[static_cast<std::size_t>(t)].secret_line.c_str(), aggregate.c_str()));
    return all;
  }

  std::vector<int> everyone() const {
    std::vector<int> all;
    for (std::size_t t = 0; t < shares_.size(); ++t) all.push_back(static_cast<int>(t));
    return all;
  }

  std::string count(const std::string& aggregate, int options) const {
    const std::string all = partials(aggregate, everyone());
    return take(::tally(params_.c_str(), aggregate.c_str(), all.c_str(), options));
  }

 private:
  std::string params_;
  std::vector<KeyShare> shares_;
  std::string joint_key_;
};

}  // namespace ectally::testing
