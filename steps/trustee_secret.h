#pragma once
// What a trustee of a t-of-n election keeps in its secret file, outside the record, one item a
// line with its name first:
//
//   ectally-trustee K
//   x1 SECRET-LINE                   keygen's secret line, the polynomial's constant term
//   coefficients A1 .. A(t-1)        the polynomial's other coefficients, until decryption
//   public, key-proof, commitments, commitment-proofs  the texts the reveal publishes
//   share K S                        a share from dealer K that passed the share check
//   checked                          the shares were checked
//   decryption X                     x'_K, which replaces the coefficients and the shares
//
// Scalars are written as 44 radix-64 digits whatever their value, so that no length tells
// anything of them. No message names a secret or where in a line it went wrong.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "proof/scalar.h"

namespace ectally::steps {

struct TrusteeSecret {
  std::size_t trustee = 0;
  Text x1;                                  // the secret line
  bool dealing = false;                     // the coefficients and the texts of the reveal are held
  std::vector<proof::Scalar> coefficients;  // a_1 .. a_{t-1}
  std::string public_line, key_proof, commitments, commitment_proofs;
  bool checked = false;
  std::vector<std::pair<std::size_t, proof::Scalar>> shares;  // by dealer, ascending
  bool decrypting = false;
  proof::Scalar decryption;

  // The share from `dealer`, or nullptr.
  const proof::Scalar* share_from(std::size_t dealer) const;
};

// The file's text.
Text secret_text(const TrusteeSecret& secret);
// The secret file `path` of trustee `trustee`; refused (ECTALLY_E_INVALID or ECTALLY_E_READ)
// when it cannot be read, is not a trustee's secret file, or is another trustee's.
TrusteeSecret read_trustee_secret(const std::string& path, std::size_t trustee);
// The same reading of a secret file's `text`, named `path` in its refusals.
TrusteeSecret read_trustee_secret_text(std::string_view text, const std::string& path,
                                       std::size_t trustee);

// The secret line that the secret file `path` of a trustee of an election of n of n trustees
// holds alone (its line feed may be missing); refused (ECTALLY_E_READ, ECTALLY_E_INVALID) by
// the file's name and line, never by its content. Only where the line ends steers the reading.
Text read_secret_line_file(const std::string& path);

// A secret file holds at most this many bytes: the coefficients and shares of 1000 trustees.
constexpr std::size_t kLargestTrusteeSecret = std::size_t{1} << 20;

}  // namespace ectally::steps
