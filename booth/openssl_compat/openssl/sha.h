#pragma once
// SHA-2 in the browser build: the digests come from @noble/hashes, loaded beside the module.

#include <cstddef>

inline constexpr std::size_t SHA256_DIGEST_LENGTH = 32;
inline constexpr std::size_t SHA512_DIGEST_LENGTH = 64;

unsigned char* SHA256(const unsigned char* d, std::size_t n, unsigned char* md);
unsigned char* SHA512(const unsigned char* d, std::size_t n, unsigned char* md);
