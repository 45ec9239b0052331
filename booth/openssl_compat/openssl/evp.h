#pragma once
// The browser build draws from the browser itself, not from an OpenSSL generator: the owner of
// one exists, always empty.

#include <cstddef>

struct evp_rand_ctx_st;
using EVP_RAND_CTX = evp_rand_ctx_st;
inline void EVP_RAND_CTX_free(EVP_RAND_CTX*) {}

// SHAKE256 weighs the record verifier's batch checks, which a voter's device never runs: the
// browser build has no extendable-output function, and every use of one fails, so that nothing
// could ever be read from an output that was not computed.

struct evp_md_st;
using EVP_MD = evp_md_st;
struct evp_md_ctx_st;
using EVP_MD_CTX = evp_md_ctx_st;
using ENGINE = void;
inline const EVP_MD* EVP_shake256() { return nullptr; }
inline EVP_MD_CTX* EVP_MD_CTX_new() { return nullptr; }
inline void EVP_MD_CTX_free(EVP_MD_CTX*) {}
inline int EVP_DigestInit_ex(EVP_MD_CTX*, const EVP_MD*, ENGINE*) { return 0; }
inline int EVP_DigestUpdate(EVP_MD_CTX*, const void*, std::size_t) { return 0; }
inline int EVP_DigestFinalXOF(EVP_MD_CTX*, unsigned char*, std::size_t) { return 0; }
