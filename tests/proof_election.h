#pragma once
// A small election run through the proving calls, and the makers of false artifacts that the
// tests feed the verifiers: ballots with any plaintexts, a rogue trustee's key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ectally.h"
#include "ectally_proof.h"
#include "proof/proofs.h"
#include "tests/test_support.h"

namespace ectally::testing {

inline void expect_status(ectally_status status, ectally_status expected) {
  EXPECT_EQ(status, expected) << ectally_status_text(status);
}

struct ProvedShare {
  std::string public_line;
  std::string secret_line;
  std::string key_proof;
};

struct ProvedBallot {
  std::string ballot;
  std::string proof;
};

struct ProvedPartial {
  std::string partial;
  std::string proof;
};

class ProvedElection {
 public:
  // With an election id, every step proves and verifies in version 2, trustee K proving as K.
  explicit ProvedElection(int trustees, std::string election_id = "");

  bool version_2() const { return !election_id_.empty(); }
  const std::string& election_id() const { return election_id_; }

  const std::string& params() const { return params_; }
  const std::string& joint_key() const { return joint_key_; }
  const std::vector<ProvedShare>& shares() const { return shares_; }
  // The public lines and the key proofs, one per line.
  std::string public_lines() const;
  std::string key_proofs() const;

  ProvedBallot ballot(int choice, int options) const;
  ectally_status verify_ballot(const ProvedBallot& ballot, int options,
                               ectally_error* error = nullptr) const;
  ProvedPartial partial(std::size_t trustee, const std::string& aggregate, int options) const;
  ectally_status verify_partial(std::size_t trustee, const std::string& aggregate,
                                const ProvedPartial& partial, int options,
                                ectally_error* error = nullptr) const;

 private:
  std::string params_;
  std::string election_id_;
  std::string joint_key_;
  std::vector<ProvedShare> shares_;
};

// The points of a text the tests made, read strictly.
std::vector<Point> points(const Curve& curve, const std::string& text, std::size_t count);
// The election of `election` as the provers and verifiers take it, for `options` options.
proof::Election election_of(const Curve& curve, const ProvedElection& election,
                            std::size_t options);

// A ballot whose option i encrypts plaintexts[i] (any integer, negative ones included), with
// the proof that enc's prover makes when told that option i holds claimed[i] (0 or 1). It
// bypasses enc, as a cheating voter's program would. With an election id, the proof is
// version 2's.
ProvedBallot forged_ballot(const ProvedElection& election, const std::vector<int>& plaintexts,
                           const std::vector<int>& claimed, const char* election_id = nullptr);

// A last trustee's rogue public line: A1 = x'*g minus every other trustee's A1, for a random
// x', so that the joint point is x'*g; A2 and A3 as keygen makes them. Nobody knows the
// discrete log of that A1.
std::string rogue_public_line(const ProvedElection& election, std::size_t others = 2);

}  // namespace ectally::testing
