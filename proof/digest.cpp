/*
 * Hashes bytes with SHA-256 or SHA-512 and writes bytes as hexadecimal; both digest functions set
 * OpenSSL up first and turn a null result into the error that carries `routine`.
 */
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

std::string lower_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    // The high half of the byte goes first: 0x3c gives 3 and then 12, written "3c". The bytes are
    // unsigned, so the shift leaves an index from 0 to 15.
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
