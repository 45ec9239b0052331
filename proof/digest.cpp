/*
 * Wraps OpenSSL's hashes so that a caller gets a complete digest or an error, and writes bytes as
 * hex. Each digest function runs set_up_openssl before it touches the library, then hands the
 * outcome to check_alloc with the caller's routine name.
 */
#include "proof/digest.h"

#include <openssl/evp.h>

#include <memory>

#include "base/library_error.h"
#include "base/openssl_setup.h"

namespace ectally::proof {

Sha256Digest sha256(std::string_view bytes, const char* routine) {
  set_up_openssl(routine);
  Sha256Digest digest{};
  // SHA256 returns its output pointer, or null on failure; without this test the zeros set above
  // would pass for a digest.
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

void shake256(std::string_view bytes, unsigned char* out, std::size_t size, const char* routine) {
  set_up_openssl(routine);
  // The unique_ptr frees the context on every way out, a failed check included.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
  // The chain stops at the first failure, so a null context never reaches OpenSSL's init. The XOF
  // final call is the one that takes an output length.
  check_alloc(context != nullptr &&
                  EVP_DigestInit_ex(context.get(), EVP_shake256(), nullptr) == 1 &&
                  EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) == 1 &&
                  EVP_DigestFinalXOF(context.get(), out, size) == 1,
              routine);
}

std::string lower_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first, so the byte 0x2f becomes "2f".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes, const char* routine) {
  const Sha256Digest digest = sha256(bytes, routine);
  return lower_hex(digest.data(), digest.size());
}

}  // namespace ectally::proof
