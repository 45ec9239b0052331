#pragma once
// Version-2 ballot proofs checked many at once. Each bit proof gives four equations,
//   a_j - s_j*g + c_j*C1 = 0 and b_j - s_j*Y + c_j*(C2 - j*g) = 0 for j = 0, 1,
// and the batch checks one random combination of all of them, sum of rho_e*(equation e) = 0,
// as one multi-scalar multiplication. The weights rho_e are 128-bit numbers, never zero, read
// from SHAKE256 of a seed drawn from the operating system's generator after the proofs are read
// and of the batch's transcript (every ballot's digest and every bit proof's challenge and
// scalars): when any equation is false, the combination vanishes for at most one value of that
// equation's weight given all the others, so a batch with a false equation passes with
// probability at most 2^-128. The seed keeps the weights out of a prover's reach; the
// transcript keeps a broken source (a seed of zeros, or of any constant) from making them known
// before the proofs are: a prover would have to search hashes for proofs whose errors cancel.
// A batch that fails is bisected down to the single ballots whose equations fail.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "field/g1.h"
#include "group/curve.h"
#include "proof/digest.h"
#include "proof/proof_steps.h"
#include "proof/proofs.h"

namespace ectally::proof {

// The checking build's invariant of the weights (ECTALLY_VERIFY): a weight of zero would drop
// its equation from the check, so the process stops naming the batch; other builds compile the
// check out.
#ifdef ECTALLY_VERIFY
void check_batch_weight(const Scalar& weight);
#else
inline void check_batch_weight(const Scalar&) {}
#endif

class BallotBatchV2 {
 public:
  BallotBatchV2(const Curve& curve, const Election& election, std::string_view election_id);

  // Adds a ballot read strictly from `tokens`, a record's line (the ballot's 4n tokens, then
  // its proof's): its text (which its proofs name), its 2n points and its proof, read from
  // those very tokens; its challenges are computed here, over the tokens as they were read.
  // Returns the SHA-256 of the ballot's text, which the proofs name and the record's print of
  // the ballot is made from.
  Sha256Digest add(std::string_view ballot_text, const std::vector<std::string_view>& tokens,
                   const std::vector<Point>& ballot, std::vector<BitProof>& proof);
  std::size_t size() const { return count_; }

  // The ballots, by their place in the order added, whose equations fail; empty when the whole
  // batch holds. The weights are drawn here, once every proof of the batch is in.
  std::vector<std::size_t> failing();
  void clear();

 private:
  bool holds(std::size_t first, std::size_t last);
  void bisect(std::size_t first, std::size_t last, std::vector<std::size_t>& out);

  const Curve& curve_;
  const Election& election_;
  Text context_;
  std::size_t options_;
  std::size_t terms_;  // per ballot: 4(n + 1) commitments, then C1 and C2 of each option
  std::size_t count_ = 0;
  std::string transcript_;  // what the weights are hashed from, beside the seed

  std::vector<field::G1> points_;     // terms_ per ballot
  std::vector<Scalar> proof_values_;  // c0, c1, s0, s1 of each bit proof, n + 1 per ballot
  // Made from the weights: terms_ scalars per ballot, and each ballot's multiples of g and Y.
  std::vector<Scalar> scalars_;
  std::vector<Scalar> g_multiples_;
  std::vector<Scalar> y_multiples_;
  // One check's input.
  std::vector<Scalar> check_scalars_;
  std::vector<field::G1> check_points_;
};

}  // namespace ectally::proof
