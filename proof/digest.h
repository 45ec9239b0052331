#pragma once
// OpenSSL's one-shot digests, checked: they allocate, and a digest whose computation failed
// would otherwise stand as zeros in a challenge or a ballot code.

#include <openssl/sha.h>

#include <array>
#include <string_view>

namespace ectally::proof {

using Sha256Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;
using Sha512Digest = std::array<unsigned char, SHA512_DIGEST_LENGTH>;

// The digest of `bytes`; the "Out of space" error for `routine` when OpenSSL fails.
Sha256Digest sha256(std::string_view bytes, const char* routine);
Sha512Digest sha512(std::string_view bytes, const char* routine);

}  // namespace ectally::proof
