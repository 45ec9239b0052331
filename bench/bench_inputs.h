/*
 * Runs an election's setup in the order its calls depend on: parameters, a key share per trustee,
 * then the joint key from all public lines. The ballots and partials are made on request from
 * these stored texts.
 */
#pragma once
// Election texts made once for the benchmarks: parameters, trustees, a joint key, ballots.

#include <cstdlib>
#include <string>
#include <vector>

#include "ectally.h"

namespace ectally::bench {

// Copies a C result and frees it, so the pointer must be non-null and is dead afterwards.
inline std::string take(char* result) {
  std::string text(result);
  std::free(result);
  return text;
}

struct ElectionTexts {
  std::string params;
  std::vector<std::string> public_lines;
  std::vector<std::string> secrets;
  std::string joint_key;

  explicit ElectionTexts(int trustees) : params(take(param(0))) {
    std::string lines;
    for (int t = 0; t < trustees; ++t) {
      const std::string share = take(keygen(params.c_str()));
      const auto line_feed = share.find('\n');
      public_lines.push_back(share.substr(0, line_feed));
      secrets.push_back(share.substr(line_feed + 1));
      lines += public_lines.back() + "\n";
    }
    joint_key = take(combpk(params.c_str(), lines.c_str()));
  }

  std::string all_public_lines() const {
    std::string lines;
    for (const auto& line : public_lines) lines += line + "\n";
    return lines;
  }

  // Choices cycle from 1: with 3 options, four ballots choose 1, 2, 3, 1.
  std::string ballots(int count, int options) const {
    std::string all;
    for (int v = 0; v < count; ++v)
      all += take(enc(params.c_str(), joint_key.c_str(), 1 + v % options, options)) + "\n";
    return all;
  }

  // Joins the results as they come, adding no line feed.
  std::string partials(const std::string& aggregate) const {
    std::string all;
    for (const auto& secret : secrets) all += take(dec(secret.c_str(), aggregate.c_str()));
    return all;
  }
};

}  // namespace ectally::bench
