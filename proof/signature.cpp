/*
 * Signs a message with a key and checks such a signature against the key's public point. Signing
 * hashes the message, derives the nonce from the key, the extra bytes and the statement, commits
 * to it, and only then hashes the commitment into the challenge that the response answers.
 * Checking reads each text strictly, rebuilds the challenge and compares points. Both sides must
 * feed the challenge the same items in the same order, or good signatures stop verifying.
 */
#include "proof/signature.h"

#include <cstdint>
#include <vector>

#include "base/constant_time.h"
#include "base/library_error.h"
#include "base/wipe.h"
#include "group/point_codec.h"
#include "group/public_multiply.h"
#include "proof/challenge.h"
#include "proof/credential.h"
#include "proof/credential_kdf.h"
#include "proof/digest.h"
#include "proof/election_id.h"
#include "proof/os_random.h"
#include "proof/proof_steps.h"
#include "proof/strict_text.h"

namespace ectally::proof {
namespace {

constexpr char kRoutine[] = "signature";

std::string message_digest(std::string_view message) { return sha256_hex(message, kRoutine); }

Scalar nonce_of(const Curve& curve, std::string_view base_hash, const Scalar& key,
                const Point& credential, std::string_view digest, const SignatureExtra& extra) {
  std::array<unsigned char, 64> ikm{};
  field::WipedOnExit<decltype(ikm)> wipe_ikm(ikm);
  unsigned char key_bytes[32];
  field::scalar_to_bytes(key, key_bytes);
  // The key fills bytes 0 to 31 and the extra bytes 32 to 63, so a change in either gives another
  // nonce.
  for (std::size_t i = 0; i < 32; ++i) {
    ikm[i] = key_bytes[i];
    ikm[32 + i] = extra[i];
  }
  field::wipe(key_bytes, sizeof key_bytes);
  Text info(kSignatureNonceTag);
  info += ' ';
  info.append(base_hash.data(), base_hash.size());
  info += ' ';
  append_point(info, curve, credential);
  info += ' ';
  info.append(digest.data(), digest.size());
  std::array<unsigned char, 64> okm{};
  field::WipedOnExit<decltype(okm)> wipe_okm(okm);
  hkdf_sha256({reinterpret_cast<const char*>(ikm.data()), ikm.size()}, {info.data(), info.size()},
              okm.data(), okm.size());
  // All 512 bits are reduced at once, so the remainder mod n is close to uniform, as a nonce must
  // be.
  return scalar_from_bytes(okm.data(), okm.size());
}

}  // namespace

Text signature_challenge_input(const Curve& curve, std::string_view base_hash,
                               const Point& credential, const Point& r, std::string_view message) {
  // Must stay in step with the inputs built in sign_with and signature_problem, which do not call
  // this function.
  ChallengeInput input(curve, kSignatureTag);
  input.word(base_hash).point(credential).point(r).word(message_digest(message));
  return input.bytes();
}

Text sign_with(const Curve& curve, const Point& g, std::string_view base_hash, const Scalar& key,
               std::string_view message, const SignatureExtra& extra) {
  // Here a malformed base hash throws, while signature_problem returns the same check's finding as
  // text.
  if (!election_id_problem(base_hash).empty()) throw LibraryError::internal(kRoutine);
  const Point credential = public_credential(curve, g, key);
  const std::string digest = message_digest(message);
  const Scalar r = nonce_of(curve, base_hash, key, credential, digest, extra);
  Point commitment;
  multiply_secret(curve, commitment, g, r);
  curve.make_affine(commitment);
  // A nonce of zero would put the point at infinity in the text, which no verifier reads.
  if (curve.is_infinity(commitment)) throw LibraryError::internal(kRoutine);
  ChallengeInput input(curve, kSignatureTag);
  input.word(base_hash).point(credential).point(commitment).word(digest);
  const Scalar c = input.challenge();
  const Scalar s = scalar_add(r, scalar_mul(c, key));
  Text out;
  append_point(out, curve, commitment);
  append_published(out, s);
  return out;
}

Text sign(const Curve& curve, const Point& g, std::string_view base_hash, const Scalar& key,
          std::string_view message) {
  SignatureExtra extra{};
  // Set before the draw, so the bytes are wiped even when drawing or signing throws.
  field::WipedOnExit<SignatureExtra> wipe_extra(extra);
  os_random_bytes(extra.data(), extra.size());
  ct::classify(extra.data(), extra.size());
  return sign_with(curve, g, base_hash, key, message, extra);
}

std::string signature_problem(const Curve& curve, const Point& g, std::string_view base_hash,
                              std::string_view credential, std::string_view message,
                              std::string_view signature) {
  if (std::string problem = election_id_problem(base_hash); !problem.empty())
    return "base hash: " + problem;
  std::vector<Point> keys, points;
  if (std::string problem = read_point_text(curve, credential, 1, false, keys); !problem.empty())
    return "credential: " + problem;
  std::vector<std::string_view> tokens;
  if (std::string problem = split_tokens(signature, false, tokens); !problem.empty())
    return "signature: " + problem;
  // Counted before the readers below, which index with at() and would throw on a missing token
  // instead of returning a problem.
  if (tokens.size() != 3)
    return "signature: " + std::to_string(tokens.size()) + " tokens where 3 belong";
  std::vector<Scalar> scalars;
  if (std::string problem = read_points(curve, tokens, 0, 1, points); !problem.empty())
    return "signature: " + problem;
  // Tokens 0 and 1 are R's x and parity, so s stands at index 2.
  if (std::string problem = read_scalars(tokens, 2, 1, scalars); !problem.empty())
    return "signature: " + problem;
  const Point& key = keys[0];
  const Point& commitment = points[0];
  ChallengeInput input(curve, kSignatureTag);
  input.word(base_hash).point(key).point(commitment).word(message_digest(message));
  Point expected;
  // Computes s * g - c * K, which is r * g when s = r + c * key: with key 5, r 7 and c 3, s is 22
  // and 22g - 15g = 7g. Every input is public, so a variable-time product will do.
  multiply_sum_public_var(expected, g, scalars[0], key, scalar_negate(input.challenge()));
  if (!curve.equal(expected, commitment)) return "signature: the signature does not hold";
  return "";
}

}  // namespace ectally::proof
