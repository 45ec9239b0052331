/*
 * Turns stored text into the values the threshold steps compute with, and refuses with the file's
 * name when that text cannot serve. The secret side starts at secret_of, whose result feeds either
 * polynomial_of, while the trustee still holds its dealing, or decryption_share, which adds up the
 * shares it received. proof_election and read_line_points do the same for the public record.
 */
#include "steps/threshold_parts.h"

#include <exception>
#include <new>

#include "group/radix64.h"
#include "group/secret_scalar.h"
#include "proof/strict_text.h"
#include "steps/step_record.h"

namespace ectally::steps::threshold {

proof::Election proof_election(const ElectionNames& names, const char* joint_key) {
  const std::string params = record::kParamsFile;
  const std::string what = joint_key == nullptr ? params : params + " or " + record::kJointKeyFile;
  try {
    const std::string joint = joint_key == nullptr ? "" : joint_key;
    return election_points(names, joint_key == nullptr ? nullptr : &joint);
  } catch (Refusal& refusal) {
    refuse(refusal.verdict.status, what + ": " + refusal.verdict.message);
  }
}

std::string read_line_points(const Curve& curve, std::string_view line, std::size_t count,
                             bool trailing_space, std::vector<Point>& points) {
  // A count of zero accepts only an empty line and leaves `points` untouched.
  if (count == 0) return line.empty() ? "" : "a text where none belongs";
  try {
    return proof::read_point_text(curve, line, count, trailing_space, points);
  } catch (const std::bad_alloc&) {
    throw;  // out of memory is no fault of the text
  } catch (const LibraryError& error) {
    // Running out of space is passed on like bad_alloc, so that a failure of the machine is not
    // reported as a bad token.
    if (error.kind() == LibraryError::Kind::kOutOfSpace) throw;
    return "a token that is no radix-64 integer";
  } catch (const std::exception&) {
    return "a token that is no radix-64 integer";
  }
}

proof::Polynomial polynomial_of(const TrusteeSecret& secret, std::size_t threshold,
                                const std::string& secret_file) {
  if (!secret.dealing)
    refuse(ECTALLY_E_STEP, secret_file +
                               ": holds no polynomial any more (the trustee has decrypted); "
                               "nothing changed");
  // The constant term x1 is stored apart from the coefficients, hence the + 1: a threshold of 3
  // needs exactly 2 stored coefficients.
  if (secret.coefficients.size() + 1 != threshold)
    refuse(ECTALLY_E_INVALID,
           secret_file + ": a polynomial of " + std::to_string(secret.coefficients.size() + 1) +
               " coefficients, but the threshold is " + std::to_string(threshold));
  SecretScalar x1;
  read_radix64({secret.x1.data(), secret.x1.size()}, x1);
  proof::Polynomial polynomial;
  std::vector<proof::Scalar>& a = polynomial.coefficients();
  // Reserved first, so that no reallocation leaves a copy of a coefficient behind.
  a.reserve(threshold);
  // The constant term goes in first, so that each coefficient's index is its power.
  a.push_back(proof::scalar_from_secret(x1));
  for (const proof::Scalar& coefficient : secret.coefficients) a.push_back(coefficient);
  return polynomial;
}

proof::Scalar decryption_share(const TrusteeSecret& secret,
                               const std::vector<std::size_t>& qualified,
                               const std::vector<PublishedShare>& published,
                               const std::string& secret_file) {
  proof::Scalar sum;
  for (const std::size_t dealer : qualified) {
    const proof::Scalar* share = secret.share_from(dealer);
    // A published answer replaces the share in the secret file even when both exist, and also
    // fills in for one that was never kept.
    for (const PublishedShare& answer : published)
      if (answer.dealer == dealer) share = &answer.share;
    if (share == nullptr)
      refuse(ECTALLY_E_STEP,
             secret_file + ": holds no share from trustee " + std::to_string(dealer) +
                 ", and the record holds no answer " +
                 trustee_file(static_cast<std::int32_t>(dealer), record::kRevealToSuffix) +
                 std::to_string(secret.trustee));
    sum = proof::scalar_add(sum, *share);
  }
  return sum;
}

TrusteeSecret secret_of(const std::string& secret_file, std::size_t trustee,
                        std::size_t threshold) {
  // Checked before reading, so that an absent file is explained by what its loss means for this
  // threshold.
  require_secret_there(secret_file, threshold);
  return read_trustee_secret(secret_file, trustee);
}

}  // namespace ectally::steps::threshold
