/*
 * Builds a challenge's input text by chained appends and hashes it to a scalar. Prover and
 * verifier must append the same items in the same order, since every byte counts.
 */
#include "proof/challenge.h"

#include <string>

#include "base/library_error.h"
#include "group/point_codec.h"
#include "proof/digest.h"

namespace ectally::proof {

ChallengeInput::ChallengeInput(const Curve& curve, const char* tag) : curve_(curve), bytes_(tag) {}

ChallengeInput& ChallengeInput::point(const Point& point) {
  bytes_ += ' ';
  append_point(bytes_, curve_, point);
  return *this;
}

ChallengeInput& ChallengeInput::written(const Text& items) {
  bytes_ += items;
  return *this;
}

ChallengeInput& ChallengeInput::number(std::size_t value) {
  bytes_ += ' ';
  bytes_ += std::to_string(value).c_str();
  return *this;
}

// The text goes in unescaped, so it should hold no space: "a b" would read as two items.
ChallengeInput& ChallengeInput::word(std::string_view text) {
  bytes_ += ' ';
  bytes_.append(text.data(), text.size());
  return *this;
}

Scalar ChallengeInput::challenge() const {
  const Sha512Digest digest = sha512({bytes_.data(), bytes_.size()}, "challenge");
  // The 512-bit digest is far wider than a scalar's 44 radix-64 digits, which keeps the bias of
  // the reduction negligible.
  return scalar_from_bytes(digest.data(), digest.size());
}

}  // namespace ectally::proof
