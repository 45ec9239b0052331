#pragma once
// enc's ballot followed by a proof of it: what every prover of a ballot shares. enc's own draws
// and products come first, in its order, from the tables of g and Y that the proof's products
// then share, so a proved ballot's pairs are the ones enc writes with the same draws.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "election/cores.h"
#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/scalar.h"

namespace ectally::proof {

// What a proof of the ballot is made from: the tables, the ballot's text as written, and each
// option's pair, r (as a scalar mod n) and mark (all ones for the chosen option).
struct BallotOpening {
  const SecretBases& bases;
  std::string_view ballot_text;
  const std::vector<Point>& pairs;
  const std::vector<Scalar>& randomness;
  const std::vector<std::uint32_t>& marks;
};
using BallotProver = std::function<Text(const BallotOpening& opening)>;

// The ballot of `election` for `choice` in `artifact` and the prover's text in `proof`. The
// memory check counts `points_per_option` points for each option: what the prover holds at once.
ProvedText enc_with_ballot_proof(Curve& curve, const Election& election, std::int32_t choice,
                                 std::size_t points_per_option, const BallotProver& prove);

}  // namespace ectally::proof
