#pragma once
// What the threshold election's steps share beneath them: the proofs' view of the election,
// strict reading of a record line's points and scalars, and a trustee's polynomial rebuilt
// from its secret file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/threshold.h"
#include "steps/election_proofs.h"
#include "steps/trustee_secret.h"

namespace ectally::steps::threshold {

// The election the challenges name, with the joint key when given; refused as a step.
proof::Election proof_election(const ElectionNames& names, const char* joint_key);

// `count` points of a record line; "" or the problem, named by the caller.
std::string read_line_points(const Curve& curve, std::string_view line, std::size_t count,
                             bool trailing_space, std::vector<Point>& points);

// The trustee's polynomial: x1, then the coefficients of its secret file; refused when the
// file holds no polynomial of degree t - 1.
proof::Polynomial polynomial_of(const TrusteeSecret& secret, std::size_t threshold,
                                const std::string& secret_file);

// read_trustee_secret, and a secret file that is not there said for what its loss means to an
// election of threshold `threshold`.
TrusteeSecret secret_of(const std::string& secret_file, std::size_t trustee, std::size_t threshold);

// A share the record publishes in answer to a complaint: the dealer's, to the complainer.
struct PublishedShare {
  std::size_t dealer = 0;
  proof::Scalar share;
};

// x'_L: the sum of one share from each qualified dealer, the one `published` gives in place of
// the one L could not use, else the one L checked and kept in its secret file. Refused, naming
// `secret_file`, when a dealer's share is in neither.
proof::Scalar decryption_share(const TrusteeSecret& secret,
                               const std::vector<std::size_t>& qualified,
                               const std::vector<PublishedShare>& published,
                               const std::string& secret_file);

}  // namespace ectally::steps::threshold
