#pragma once
// Nothing to set up in the browser build: no OpenSSL library context exists there.

#include <cstddef>
#include <cstdint>

struct ossl_lib_ctx_st;
using OSSL_LIB_CTX = ossl_lib_ctx_st;
using OPENSSL_INIT_SETTINGS = void;
inline constexpr std::uint64_t OPENSSL_INIT_LOAD_CONFIG = 0x40;
inline constexpr std::uint64_t OPENSSL_INIT_NO_LOAD_CONFIG = 0x80;

// A context that is never null: the set-up check always holds.
inline OSSL_LIB_CTX* OSSL_LIB_CTX_get0_global_default() {
  static int stands_for_the_context;
  return reinterpret_cast<OSSL_LIB_CTX*>(&stands_for_the_context);
}
inline int OPENSSL_init_crypto(std::uint64_t, const OPENSSL_INIT_SETTINGS*) { return 1; }
