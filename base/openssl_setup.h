#pragma once
// OpenSSL sets itself up on first use, and when memory runs out there it goes on with null
// locks, which its next call follows into a crash; set up explicitly, a failure is one that
// can be reported. Cheap once it has succeeded.

#include <openssl/crypto.h>

#include "base/library_error.h"

namespace ectally {

inline void set_up_openssl(const char* routine) {
  check_alloc(OSSL_LIB_CTX_get0_global_default() != nullptr &&
                  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1,
              routine);
}

}  // namespace ectally
