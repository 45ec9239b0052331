/*
 * Frames an election's parameters, manifest and nonce into one byte string and hashes it to hex.
 * base_hash hashes exactly what base_hash_input returns.
 */
#include "proof/base_hash.h"

#include <cstdint>

#include "proof/digest.h"
#include "proof/os_random.h"

namespace ectally::proof {
namespace {

void append_length(std::string& bytes, std::uint64_t length) {
  // The shift falls from 56 to 0, so the highest byte comes first on any machine: a length of 300
  // ends in the bytes 1 and 44.
  for (int shift = 56; shift >= 0; shift -= 8)
    bytes += static_cast<char>(static_cast<unsigned char>(length >> shift));
}

}  // namespace

BaseNonce draw_base_nonce() {
  BaseNonce nonce{};
  os_random_bytes(nonce.data(), nonce.size());
  return nonce;
}

std::string base_hash_input(std::string_view params, std::string_view manifest,
                            const BaseNonce& nonce) {
  std::string bytes(kBaseHashTag);
  bytes.reserve(kBaseHashTag.size() + 1 + 8 + params.size() + 8 + manifest.size() + nonce.size());
  // Added by hand, because the tag's view ends before its literal's own zero.
  bytes += '\0';
  append_length(bytes, params.size());
  bytes += params;
  append_length(bytes, manifest.size());
  bytes += manifest;
  bytes.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  return bytes;
}

std::string base_hash(std::string_view params, std::string_view manifest, const BaseNonce& nonce) {
  return sha256_hex(base_hash_input(params, manifest, nonce), "base_hash");
}

}  // namespace ectally::proof
