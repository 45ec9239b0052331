#pragma once
// A share sent from trustee K to trustee L, sealed to L's A1 by hashed ElGamal: a fresh e,
// R = e*g and S = e*A1_L; a 32-byte key from HKDF-SHA-256 (no salt) over the point token pair
// text of S with the info "ectally-share-2 ID K L"; AES-256-GCM under that key with a zero
// nonce (each key seals one share) over the share's 32 big-endian bytes, with R's text as
// associated data. The text: R's point token pair, the ciphertext in hex, the tag in hex.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/text.h"
#include "group/curve.h"
#include "group/secret_scalar.h"
#include "proof/proofs.h"
#include "proof/scalar.h"

namespace ectally::proof {

inline constexpr char kShareInfoTag[] = "ectally-share-2";

// A share's key: wiped when it goes, never copied.
class ShareKey {
 public:
  ShareKey() = default;
  ShareKey(const ShareKey&) = delete;
  ShareKey& operator=(const ShareKey&) = delete;
  ~ShareKey();
  std::array<unsigned char, 32>& bytes() { return bytes_; }
  const std::array<unsigned char, 32>& bytes() const { return bytes_; }

 private:
  std::array<unsigned char, 32> bytes_{};
};

// The key of the share from `sender` to `receiver` from the shared point S.
void derive_share_key(const Curve& curve, const Point& shared, std::string_view id,
                      std::size_t sender, std::size_t receiver, ShareKey& key);

// The sealed share's text with e drawn from the curve's generator.
Text seal_share(Curve& curve, const Election& election, std::string_view id, std::size_t sender,
                std::size_t receiver, const Point& receiver_a1, const Scalar& share);
// The same with e given: the known answers fix it.
Text seal_share_with(const Curve& curve, const Election& election, std::string_view id,
                     std::size_t sender, std::size_t receiver, const Point& receiver_a1,
                     const Scalar& share, const Scalar& e);

// Opens a sealed share with the receiver's x1 into `share`; "" or what is wrong: a text not of
// its form, a tag that fails (a share not sealed to this trustee, or altered), or a value of n
// or more.
std::string open_share(const Curve& curve, std::string_view id, std::size_t sender,
                       std::size_t receiver, const SecretScalar& x1, std::string_view sealed,
                       Scalar& share);

}  // namespace ectally::proof
