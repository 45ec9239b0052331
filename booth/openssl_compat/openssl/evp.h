#pragma once
// The browser build draws from the browser itself, not from an OpenSSL generator: the owner of
// one exists, always empty.

struct evp_rand_ctx_st;
using EVP_RAND_CTX = evp_rand_ctx_st;
inline void EVP_RAND_CTX_free(EVP_RAND_CTX*) {}
