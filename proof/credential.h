#pragma once
// A voter's credential. What the voter keeps is a code a person can type: 26 random symbols (130
// bits) and 2 check symbols of a 32-character alphabet with no two characters alike, in 7
// groups of 4 joined by dashes, "0123-4567-89AB-CDEF-GHJK-MNPQ-RSCT". The check symbols make the
// code a Reed-Solomon word of distance 3 over GF(32), so any one or two wrong symbols, and so
// every swap of two neighbours, are seen before the code is used. The signing key is
// HKDF-SHA-256 of the code's text, bound to the election's base hash (a code signs in one
// election only), its 64 bytes reduced mod n; the public credential is the key times g.
//
// The code and the key are secrets: reading, checking and deriving take no branch and no memory
// index on them, and every buffer that held one is wiped.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/text.h"
#include "group/curve.h"
#include "proof/scalar.h"

namespace ectally::proof {

inline constexpr char kCredentialAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::size_t kCodeDataSymbols = 26;
inline constexpr std::size_t kCodeSymbols = 28;
inline constexpr std::size_t kCodeLength = 34;  // 7 groups of 4 and 6 dashes
inline constexpr char kCredentialKeyTag[] = "ectally-credential-key-1";

// The canonical text of a code, wiped when it goes.
class CredentialCode {
 public:
  CredentialCode() = default;
  ~CredentialCode();
  CredentialCode(const CredentialCode& other) = default;
  CredentialCode& operator=(const CredentialCode& other) = default;

  std::string_view text() const { return {text_.data(), text_.size()}; }
  char* data() { return text_.data(); }

 private:
  std::array<char, kCodeLength> text_{};
};

// The code of these data symbols (each below 32), with its check symbols.
CredentialCode credential_code_of(const unsigned char (&symbols)[kCodeDataSymbols]);
// A fresh code: 26 bytes from the operating system, 5 bits of each.
CredentialCode draw_credential_code();

// Reads a code as typed: exactly its canonical text (capitals, the dashes in their places,
// nothing before or after), with its checksum holding. "" with the code in `into`, or what is
// wrong; the problem names a position, never a character of the code.
std::string credential_code_problem(std::string_view typed, CredentialCode& into);

// The signing key of a code in the election of `base_hash` (64 lower-case hex digits): false,
// with `key` zero, for the one code in 2^254 whose key reduces to zero.
bool credential_key(const CredentialCode& code, std::string_view base_hash, Scalar& key);

// key * g, in constant time: the public credential.
Point public_credential(const Curve& curve, const Point& g, const Scalar& key);

// The most credentials one set holds.
inline constexpr std::size_t kMostCredentials = 10000000;

// `count` fresh credentials in the election of `base_hash`: their codes in `codes`, one per
// line, each ended by a line feed, in the order drawn; their public credentials in `list`, one
// point token pair per line, each ended by a line feed, sorted as bytes, so that the list keeps
// nothing of the codes' order. `codes` is a secret: Text wipes it when it goes.
void make_credential_set(const Curve& curve, const Point& g, std::string_view base_hash,
                         std::size_t count, Text& codes, Text& list);

}  // namespace ectally::proof
