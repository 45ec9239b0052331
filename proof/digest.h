#pragma once
// OpenSSL's one-shot digests, checked: they allocate, and a digest whose computation failed
// would otherwise stand as zeros in a challenge or a ballot code.

#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ectally::proof {

using Sha256Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;
using Sha512Digest = std::array<unsigned char, SHA512_DIGEST_LENGTH>;

// The digest of `bytes`; the "Out of space" error for `routine` when OpenSSL fails.
Sha256Digest sha256(std::string_view bytes, const char* routine);
Sha512Digest sha512(std::string_view bytes, const char* routine);
// The first `size` bytes of SHAKE256 of `bytes`, into `out`; the same error.
void shake256(std::string_view bytes, unsigned char* out, std::size_t size, const char* routine);

// Bytes as lower-case hexadecimal, two digits each: ballot codes, election ids, ballot digests.
std::string lower_hex(const unsigned char* bytes, std::size_t size);
// The SHA-256 of `bytes` in lower-case hexadecimal.
std::string sha256_hex(std::string_view bytes, const char* routine);

}  // namespace ectally::proof
