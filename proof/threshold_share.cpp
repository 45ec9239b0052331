#include "proof/threshold_share.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>
#include <vector>

#include "base/constant_time.h"
#include "base/library_error.h"
#include "base/openssl_setup.h"
#include "base/wipe.h"
#include "group/point_codec.h"
#include "proof/digest.h"
#include "proof/proof_steps.h"
#include "proof/strict_text.h"

namespace ectally::proof {
namespace {

constexpr char kRoutine[] = "share";
constexpr std::size_t kTagBytes = 16;

// The owners of this file's OpenSSL objects. They stay here, not in base/openssl_ptr.h, which
// the booth compiles against its small stand-in for OpenSSL that has no KDF and no cipher.
struct KdfFree {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using KdfPtr = std::unique_ptr<EVP_KDF, KdfFree>;
using KdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, KdfCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Every OpenSSL call here fails only when it cannot allocate, or (for the tag) when the
// sealed share is not genuine, which the caller tells apart.
void check(int result, const char* routine) { check_alloc(result == 1, routine); }

// A GCM context under `key` with the zero nonce, for sealing or opening.
CipherCtxPtr gcm_context(const ShareKey& key, int seal) {
  set_up_openssl(kRoutine);
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  check_alloc(ctx != nullptr, kRoutine);
  static const unsigned char kZeroNonce[12] = {};
  check(EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, seal), kRoutine);
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, sizeof kZeroNonce, nullptr),
        kRoutine);
  check(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.bytes().data(), kZeroNonce, seal),
        kRoutine);
  return ctx;
}

void add_associated(EVP_CIPHER_CTX* ctx, const Text& r_text) {
  int length = 0;
  check(
      EVP_CipherUpdate(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(r_text.data()),
                       static_cast<int>(r_text.size())),
      kRoutine);
}

// Two lower-case hex digits per byte, exactly `size` bytes; false otherwise. Public bytes.
bool read_hex(std::string_view token, unsigned char* bytes, std::size_t size) {
  if (token.size() != 2 * size) return false;
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const int high = digit(token[2 * i]);
    const int low = digit(token[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

}  // namespace

ShareKey::~ShareKey() { field::wipe(bytes_.data(), bytes_.size()); }

void derive_share_key(const Curve& curve, const Point& shared, std::string_view id,
                      std::size_t sender, std::size_t receiver, ShareKey& key) {
  Text secret;
  append_point(secret, curve, shared);
  std::string info = kShareInfoTag;
  info.append(" ").append(id).append(" ").append(std::to_string(sender));
  info.append(" ").append(std::to_string(receiver));

  set_up_openssl(kRoutine);
  const KdfPtr kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  check_alloc(kdf != nullptr, kRoutine);
  const KdfCtxPtr ctx(EVP_KDF_CTX_new(kdf.get()));
  check_alloc(ctx != nullptr, kRoutine);
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret.data(), secret.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end()};
  check(EVP_KDF_derive(ctx.get(), key.bytes().data(), key.bytes().size(), params), kRoutine);
}

Text seal_share(Curve& curve, const Election& election, std::string_view id, std::size_t sender,
                std::size_t receiver, const Point& receiver_a1, const Scalar& share) {
  const Scalar e = random_scalar_mod_n(curve);
  return seal_share_with(curve, election, id, sender, receiver, receiver_a1, share, e);
}

Text seal_share_with(const Curve& curve, const Election& election, std::string_view id,
                     std::size_t sender, std::size_t receiver, const Point& receiver_a1,
                     const Scalar& share, const Scalar& e) {
  Point r, shared;
  multiply_secret(curve, r, election.g, e);
  multiply_secret(curve, shared, receiver_a1, e);
  ShareKey key;
  derive_share_key(curve, shared, id, sender, receiver, key);
  curve.set_infinity(shared);

  Text out;
  append_point(out, curve, r);
  const Text r_text = out;

  unsigned char plain[32];
  field::scalar_to_bytes(share, plain);
  unsigned char sealed[32];
  unsigned char tag[kTagBytes];
  {
    const CipherCtxPtr ctx = gcm_context(key, 1);
    add_associated(ctx.get(), r_text);
    int length = 0;
    const int update = EVP_EncryptUpdate(ctx.get(), sealed, &length, plain, sizeof plain);
    field::wipe(plain, sizeof plain);
    check(update, kRoutine);
    check_alloc(length == static_cast<int>(sizeof sealed), kRoutine);
    check(EVP_EncryptFinal_ex(ctx.get(), sealed + length, &length), kRoutine);
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, sizeof tag, tag), kRoutine);
  }
  // The ciphertext and tag are published: the timing check stops following the share there.
  ct::declassify(sealed, sizeof sealed);
  ct::declassify(tag, sizeof tag);
  const std::string sealed_hex = lower_hex(sealed, sizeof sealed);
  const std::string tag_hex = lower_hex(tag, sizeof tag);
  out.append(" ").append(sealed_hex.c_str()).append(" ").append(tag_hex.c_str());
  return out;
}

std::string open_share(const Curve& curve, std::string_view id, std::size_t sender,
                       std::size_t receiver, const SecretScalar& x1, std::string_view sealed,
                       Scalar& share) {
  std::vector<std::string_view> tokens;
  std::string problem = split_tokens(sealed, false, tokens);
  if (!problem.empty()) return problem;
  if (tokens.size() != 4) return std::to_string(tokens.size()) + " tokens where 4 belong";
  std::vector<Point> points;
  problem = read_points(curve, tokens, 0, 1, points);
  if (!problem.empty()) return problem;
  if (curve.is_infinity(points[0])) return "token 1: R is the point at infinity";
  unsigned char ciphertext[32];
  unsigned char tag[kTagBytes];
  if (!read_hex(tokens[2], ciphertext, sizeof ciphertext))
    return "token 3: not 64 lower-case hexadecimal digits";
  if (!read_hex(tokens[3], tag, sizeof tag)) return "token 4: not 32 lower-case hexadecimal digits";

  Point shared;
  curve.multiply(shared, points[0], x1);
  ShareKey key;
  derive_share_key(curve, shared, id, sender, receiver, key);
  curve.set_infinity(shared);
  Text r_text;
  append_point(r_text, curve, points[0]);

  std::array<unsigned char, 32> plain{};
  field::WipedOnExit<decltype(plain)> wipe_plain(plain);
  const CipherCtxPtr ctx = gcm_context(key, 0);
  add_associated(ctx.get(), r_text);
  int length = 0;
  check(EVP_DecryptUpdate(ctx.get(), plain.data(), &length, ciphertext, sizeof ciphertext),
        kRoutine);
  check_alloc(length == static_cast<int>(plain.size()), kRoutine);
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, sizeof tag, tag), kRoutine);
  // A tag that fails is the sender's fault, not ours: the share is not genuine.
  if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + length, &length) != 1)
    return "its tag does not hold: it was not sealed to this trustee by trustee " +
           std::to_string(sender) + ", or it was altered";

  // The opened share is a secret from here on, whatever the timing check knew of its key.
  ct::classify(plain.data(), plain.size());
  // The value must be below n: a share of n or more is not the canonical f(L) mod n. Whether
  // it is goes into a complaint: that much is public.
  const Scalar value = scalar_from_bytes(plain.data(), plain.size());
  unsigned char canonical[32];
  field::scalar_to_bytes(value, canonical);
  const bool below_n = CRYPTO_memcmp(canonical, plain.data(), plain.size()) == 0;
  field::wipe(canonical, sizeof canonical);
  ct::declassify(&below_n, sizeof below_n);
  if (!below_n) return "its share is n or more";
  share = value;
  return "";
}

}  // namespace ectally::proof
