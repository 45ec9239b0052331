#include "proof/challenge.h"

#include <openssl/sha.h>

#include <array>
#include <string>

#include "group/library_error.h"
#include "group/point_codec.h"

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

Scalar ChallengeInput::challenge() const {
  std::array<unsigned char, SHA512_DIGEST_LENGTH> digest{};
  // OpenSSL's one-shot digest allocates: a failure is memory running out, never a challenge.
  check_alloc(SHA512(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size(),
                     digest.data()) != nullptr,
              "challenge");
  return scalar_from_bytes(digest.data(), digest.size());
}

}  // namespace ectally::proof
