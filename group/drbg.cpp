#include "group/drbg.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/params.h>
#include <sys/random.h>

#include <cstring>

#include "base/library_error.h"
#include "base/openssl_setup.h"
#include "base/wipe.h"

namespace ectally {
namespace {

constexpr unsigned kStrengthBits = 256;
constexpr char kPersonalization[] = "ectally curve context";

struct RandFree {
  void operator()(EVP_RAND* r) const { EVP_RAND_free(r); }
};

// Seeding or drawing failed: either the entropy source or memory. OpenSSL reports both the
// same way, so the entropy source is asked directly: only when it fails too is it to blame.
LibraryError failure_of(const char* routine) {
  ERR_clear_error();
  unsigned char probe[16];
  const bool entropy_works =
      getrandom(probe, sizeof probe, 0) == static_cast<ssize_t>(sizeof probe);
  field::wipe(probe, sizeof probe);
  return entropy_works ? LibraryError::out_of_space(routine) : LibraryError::entropy_failure();
}

}  // namespace

Drbg::Drbg(std::optional<std::int32_t> seed_input) {
  set_up_openssl("mirsys");
  const std::unique_ptr<EVP_RAND, RandFree> method(EVP_RAND_fetch(nullptr, "CTR-DRBG", nullptr));
  check_alloc(method != nullptr, "strong_init");
  // No parent: the DRBG draws its seed straight from the operating system's entropy source.
  rand_.reset(EVP_RAND_CTX_new(method.get(), nullptr));
  check_alloc(rand_ != nullptr, "strong_init");

  char cipher[] = "AES-256-CTR";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_DRBG_PARAM_CIPHER, cipher, 0),
      OSSL_PARAM_construct_end(),
  };

  unsigned char personalization[sizeof kPersonalization + 4];
  std::size_t size = sizeof kPersonalization;
  std::memcpy(personalization, kPersonalization, sizeof kPersonalization);
  if (seed_input) {
    const auto bits = static_cast<std::uint32_t>(*seed_input);
    for (int i = 0; i < 4; ++i)
      personalization[size++] = static_cast<unsigned char>(bits >> (8 * i));
  }
  if (EVP_RAND_instantiate(rand_.get(), kStrengthBits, 0, personalization, size, params) != 1)
    throw failure_of("strong_init");
}

void Drbg::generate(unsigned char* out, std::size_t size) {
  if (EVP_RAND_generate(rand_.get(), out, size, kStrengthBits, 0, nullptr, 0) != 1)
    throw failure_of("strong_rand");
}

}  // namespace ectally
