#pragma once
// HMAC-SHA-256 (RFC 2104) and HKDF-SHA-256 (RFC 5869, no salt) on the one-shot SHA-256, for
// the voter's credential: its signing key and its signatures' nonces. Written here on SHA-256
// alone, which the booth's small stand-in for OpenSSL offers too, so that the booth derives the
// same keys. Every buffer that held the key or the input key material is wiped.

#include <cstddef>
#include <string_view>

namespace ectally::proof {

// The 32-byte HMAC-SHA-256 of `message` under `key`.
void hmac_sha256(std::string_view key, std::string_view message, unsigned char (&out)[32]);

// HKDF-SHA-256 with no salt (32 zero bytes): `size` bytes (at most 255 * 32) of output key
// material from `ikm`, bound to `info`.
void hkdf_sha256(std::string_view ikm, std::string_view info, unsigned char* out, std::size_t size);

}  // namespace ectally::proof
