#pragma once
// The Schnorr signature of a ballot under a voter's credential, in G1. With K = key * g the
// public credential and H the SHA-256 of the ballot's whole text in lower-case hex:
//   r = HKDF-SHA-256(key's 32 bytes | 32 extra bytes, info "ectally-signature-nonce-1 B K H"),
//       its 64 bytes mod n: a nonce that follows from the key and the statement, so that a
//       broken generator never repeats one for two ballots, and from fresh bytes, so that no
//       two signings of one ballot share one either (a fault in one of them gives nothing);
//   R = r * g, c = SHA-512("ectally-signature-1 B K R H") mod n, s = r + c * key mod n;
// B the base hash's 64 hex digits, K and R point token pairs. The text is "Rx Rp s": R's pair
// and s in radix-64, single spaces. A verifier checks s * g - c * K = R.

#include <array>
#include <string>
#include <string_view>

#include "base/text.h"
#include "group/curve.h"
#include "proof/scalar.h"

namespace ectally::proof {

inline constexpr char kSignatureTag[] = "ectally-signature-1";
inline constexpr char kSignatureNonceTag[] = "ectally-signature-nonce-1";
using SignatureExtra = std::array<unsigned char, 32>;

// The bytes the challenge hashes, as above.
Text signature_challenge_input(const Curve& curve, std::string_view base_hash,
                               const Point& credential, const Point& r, std::string_view message);

// The signature of `message` by `key` (a credential's key, not zero) under g, in the election
// of `base_hash`, with the nonce's extra bytes given (the known answers) or drawn from the
// operating system.
Text sign_with(const Curve& curve, const Point& g, std::string_view base_hash, const Scalar& key,
               std::string_view message, const SignatureExtra& extra);
Text sign(const Curve& curve, const Point& g, std::string_view base_hash, const Scalar& key,
          std::string_view message);

// "" when `signature` is a signature of `message` under the public credential `credential`
// (its point token pair) in the election of `base_hash`, otherwise what is wrong: a text that
// is not exactly three tokens as the writer writes them, R or the credential off the curve or
// at infinity, s not in 1 to n - 1, the equation failing.
std::string signature_problem(const Curve& curve, const Point& g, std::string_view base_hash,
                              std::string_view credential, std::string_view message,
                              std::string_view signature);

}  // namespace ectally::proof
