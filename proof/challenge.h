#pragma once
// The challenges of the proofs (strong Fiat-Shamir): SHA-512 of an input text, read as a
// big-endian integer, modulo n. The input is an ASCII tag, then for each item one space and the
// item's canonical text: a point as its point token pair, a scalar in radix-64, a small number
// in decimal. Every challenge names its election (the parameter string's four tokens, and the
// joint point Y and the option count where they apply), then its whole statement, then the
// commitments, so that no proof can be moved to another election, ballot or option.

#include <cstddef>
#include <string_view>

#include "base/text.h"
#include "group/curve.h"
#include "proof/scalar.h"

namespace ectally::proof {

// The tags: one per kind of statement, each with its version.
inline constexpr char kKeyTag[] = "ectally-key-1";
inline constexpr char kKeyExponentsTag[] = "ectally-key2-1";
inline constexpr char kOptionTag[] = "ectally-option-1";
inline constexpr char kSumTag[] = "ectally-sum-1";
inline constexpr char kPartialTag[] = "ectally-partial-1";

class ChallengeInput {
 public:
  ChallengeInput(const Curve& curve, const char* tag);

  ChallengeInput& point(const Point& point);
  // Items written before, each already with its leading space: an election's context, which
  // every challenge of a ballot or a partial decryption repeats.
  ChallengeInput& written(const Text& items);
  ChallengeInput& number(std::size_t value);
  // An item whose canonical text is given: an election id, a ballot's digest in hex.
  ChallengeInput& word(std::string_view text);

  // The exact bytes hashed.
  const Text& bytes() const { return bytes_; }
  // SHA-512 of the bytes, modulo n.
  Scalar challenge() const;

 private:
  const Curve& curve_;
  Text bytes_;
};

}  // namespace ectally::proof
