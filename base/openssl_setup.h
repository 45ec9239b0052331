#pragma once
// OpenSSL sets itself up on first use, and when memory runs out there it goes on with null
// locks, which its next call follows into a crash; set up explicitly, a failure is one that
// can be reported. Cheap once it has succeeded.
//
// The system's OpenSSL configuration is never loaded: ectally uses OpenSSL for SHA-2, SHAKE,
// HKDF, AES-GCM and its CTR-DRBG from the default provider only, which needs none, and the
// configuration's loader (with its includes, its modules and their own allocations) is a path
// that crashes when an allocation fails inside it. Every first touch of OpenSSL in the library
// comes through here, so no later call (a fetch, say) loads the configuration implicitly.

#include <openssl/crypto.h>

#include "base/library_error.h"

namespace ectally {

inline void set_up_openssl(const char* routine) {
  check_alloc(OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1 &&
                  OSSL_LIB_CTX_get0_global_default() != nullptr,
              routine);
}

}  // namespace ectally
