#pragma once
// The base hash of a version-3 election: the SHA-256 of a fixed tag, the parameters, the
// manifest's bytes and a fresh nonce, in 64 lower-case hex digits. It stands first in every
// challenge where version 2 names its election id, so that a proof made under one manifest,
// trustee count or threshold holds under no other; the nonce keeps two elections of the same
// parameters and manifest apart.
//
// The bytes hashed, each item framed so that no two inputs frame alike:
//   the tag's 14 ASCII bytes "ectally-base-3", one zero byte,
//   the parameters' length as 8 bytes big-endian, then their text (`g h`, four tokens),
//   the manifest's length as 8 bytes big-endian, then its bytes (every line feed included),
//   the nonce's 32 bytes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ectally::proof {

inline constexpr std::string_view kBaseHashTag = "ectally-base-3";
inline constexpr std::size_t kBaseNonceBytes = 32;
using BaseNonce = std::array<unsigned char, kBaseNonceBytes>;

// 32 bytes from the operating system; the entropy failure report when it gives none.
BaseNonce draw_base_nonce();

// The bytes the base hash is taken of, as above.
std::string base_hash_input(std::string_view params, std::string_view manifest,
                            const BaseNonce& nonce);

// The base hash in 64 lower-case hex digits.
std::string base_hash(std::string_view params, std::string_view manifest, const BaseNonce& nonce);

}  // namespace ectally::proof
