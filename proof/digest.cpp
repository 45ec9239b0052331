#include "proof/digest.h"

#include "base/library_error.h"
#include "base/openssl_setup.h"

namespace ectally::proof {

Sha256Digest sha256(std::string_view bytes, const char* routine) {
  set_up_openssl(routine);
  Sha256Digest digest{};
  check_alloc(SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     digest.data()) != nullptr,
              routine);
  return digest;
}

Sha512Digest sha512(std::string_view bytes, const char* routine) {
  set_up_openssl(routine);
  Sha512Digest digest{};
  check_alloc(SHA512(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     digest.data()) != nullptr,
              routine);
  return digest;
}

}  // namespace ectally::proof
