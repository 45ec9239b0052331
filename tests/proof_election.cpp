/*
 * Runs an election through the library's C proving calls, and builds false ballots and keys from
 * curve arithmetic for the verifiers to judge. The constructor makes the parameters, then one
 * share per trustee, then the joint key; the later steps only read that state. A nonempty election
 * id turns each proving and verifying call to its version 2 form. Steps that must succeed check
 * their status on the spot, while the verifying methods hand it back so that a test can expect a
 * rejection. The forgers work below those calls: they parse the election's texts into points,
 * compute with them and write text again.
 */
#include "tests/proof_election.h"

#include "election/operations.h"
#include "group/group.h"
#include "proof/proofs.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"
#include "tests/reference/bn_scalars.h"

namespace ectally::testing {

// EXPECT_EQ records a problem and goes on, since gtest's ASSERT_EQ cannot be used in a function
// that returns a value.
std::vector<Point> points(const Curve& curve, const std::string& text, std::size_t count) {
  std::vector<Point> out;
  const std::string problem = proof::read_point_text(curve, text, count, false, out);
  EXPECT_EQ(problem, "");
  return out;
}

proof::Election election_of(const Curve& curve, const ProvedElection& election,
                            std::size_t options) {
  proof::Election out;
  const auto g_h = points(curve, election.params(), 2);
  out.g = g_h[0];
  out.h = g_h[1];
  // A public line and the joint key both hold three points; the first is the one that ballots are
  // encrypted under.
  out.joint = points(curve, election.joint_key(), 3)[0];
  out.option_count = options;
  return out;
}

// The id is set before the body runs, because version_2() reads it to choose the keygen call.
ProvedElection::ProvedElection(int trustees, std::string election_id)
    : params_(take(::param(7))), election_id_(std::move(election_id)) {
  for (int t = 0; t < trustees; ++t) {
    char* share = nullptr;
    char* proof = nullptr;
    expect_status(version_2() ? ectally_keygen_proved_v2(params_.c_str(), election_id_.c_str(),
                                                         t + 1, &share, &proof, nullptr)
                              : ectally_keygen_proved(params_.c_str(), &share, &proof, nullptr),
                  ECTALLY_OK);
    // The share is two lines of text: the public one before the line feed, the secret one after
    // it.
    const std::string text = take(share);
    const auto line_feed = text.find('\n');
    shares_.push_back({text.substr(0, line_feed), text.substr(line_feed + 1), take(proof)});
  }
  // Needs the finished loop: the key combines the public lines of all trustees.
  joint_key_ = take(::combpk(params_.c_str(), public_lines().c_str()));
}

std::string ProvedElection::public_lines() const {
  std::string all;
  for (const ProvedShare& share : shares_) all += share.public_line + "\n";
  return all;
}

std::string ProvedElection::key_proofs() const {
  std::string all;
  for (const ProvedShare& share : shares_) all += share.key_proof + "\n";
  return all;
}

ProvedBallot ProvedElection::ballot(int choice, int options) const {
  char* ballot = nullptr;
  char* proof = nullptr;
  expect_status(
      version_2() ? ectally_enc_proved_v2(params_.c_str(), election_id_.c_str(), joint_key_.c_str(),
                                          choice, options, &ballot, &proof, nullptr)
                  : ectally_enc_proved(params_.c_str(), joint_key_.c_str(), choice, options,
                                       &ballot, &proof, nullptr),
      ECTALLY_OK);
  return {take(ballot), take(proof)};
}

ectally_status ProvedElection::verify_ballot(const ProvedBallot& ballot, int options,
                                             ectally_error* error) const {
  if (version_2()) {
    return ectally_verify_ballot_v2(params_.c_str(), election_id_.c_str(), joint_key_.c_str(),
                                    ballot.ballot.c_str(), ballot.proof.c_str(), options, error);
  }
  return ectally_verify_ballot(params_.c_str(), joint_key_.c_str(), ballot.ballot.c_str(),
                               ballot.proof.c_str(), options, error);
}

ProvedPartial ProvedElection::partial(std::size_t trustee, const std::string& aggregate,
                                      int options) const {
  char* partial = nullptr;
  char* proof = nullptr;
  const char* secret = shares_[trustee].secret_line.c_str();
  // Trustees are indexed from 0 but prove under numbers from 1: shares_[0] proves as 1, the number
  // its key was made with.
  const int k = static_cast<int>(trustee) + 1;
  expect_status(
      version_2()
          ? ectally_dec_proved_v2(params_.c_str(), election_id_.c_str(), joint_key_.c_str(), k,
                                  secret, aggregate.c_str(), options, &partial, &proof, nullptr)
          : ectally_dec_proved(params_.c_str(), joint_key_.c_str(), secret, aggregate.c_str(),
                               options, &partial, &proof, nullptr),
      ECTALLY_OK);
  return {take(partial), take(proof)};
}

// Takes the same index as partial(), because it selects both the public line and, in version 2,
// the trustee number checked.
ectally_status ProvedElection::verify_partial(std::size_t trustee, const std::string& aggregate,
                                              const ProvedPartial& partial, int options,
                                              ectally_error* error) const {
  if (version_2()) {
    return ectally_verify_partial_v2(
        params_.c_str(), election_id_.c_str(), joint_key_.c_str(), static_cast<int>(trustee) + 1,
        shares_[trustee].public_line.c_str(), aggregate.c_str(), partial.partial.c_str(),
        partial.proof.c_str(), options, error);
  }
  return ectally_verify_partial(params_.c_str(), joint_key_.c_str(),
                                shares_[trustee].public_line.c_str(), aggregate.c_str(),
                                partial.partial.c_str(), partial.proof.c_str(), options, error);
}

// Both vectors need the same length, as claimed is indexed by the positions of plaintexts. For
// plaintexts {2, 0} and claimed {1, 0}, the first pair is (r*g, r*joint + 2*g) while its mark says
// 1.
ProvedBallot forged_ballot(const ProvedElection& election, const std::vector<int>& plaintexts,
                           const std::vector<int>& claimed, const char* election_id) {
  Curve curve;
  const proof::Election context = election_of(curve, election, plaintexts.size());
  std::vector<Point> pairs;
  std::vector<proof::Scalar> randomness;
  std::vector<std::uint32_t> marks;
  for (std::size_t i = 0; i < plaintexts.size(); ++i) {
    randomness.push_back(proof::random_scalar_mod_n(curve));
    const SecretBnPtr r = reference::scalar_to_bn(randomness.back());
    // m*g for any integer m: |m|*g, negated for m < 0.
    const BnPtr m(BN_new());
    // BN_set_word takes an unsigned word, so the sign is left out here and applied to the point
    // afterwards.
    BN_set_word(m.get(), static_cast<BN_ULONG>(plaintexts[i] < 0 ? -plaintexts[i] : plaintexts[i]));
    Point m_g;
    reference::multiply(curve, m_g, context.g, m.get());
    if (plaintexts[i] < 0) curve.negate(m_g);
    pairs.emplace_back();
    reference::multiply(curve, pairs.back(), context.g, r.get());
    pairs.emplace_back();
    reference::multiply(curve, pairs.back(), context.joint, r.get());
    curve.add(pairs.back(), pairs.back(), m_g);
    // The prover takes a mask, not a bit: all ones for a claim of 1, zero for any other value.
    marks.push_back(claimed[i] == 1 ? 0xffffffffu : 0u);
  }
  // The text comes before the proof because the version 2 prover takes it as input. A null id
  // chooses version 1 here, whereas ProvedElection goes by an empty string.
  Text ballot;
  append_points(ballot, curve, pairs);
  const Text proof =
      election_id == nullptr
          ? proof::prove_ballot(curve, context, pairs, randomness, marks)
          : proof::prove_ballot_v2(curve, context, election_id, {ballot.data(), ballot.size()},
                                   pairs, randomness, marks);
  return {ballot.c_str(), proof.c_str()};
}

// Cancels the first `others` shares, so the election must have at least that many. With two, A1 =
// x*g - P - Q, and adding P and Q back leaves x*g.
std::string rogue_public_line(const ProvedElection& election, std::size_t others) {
  Curve curve;
  // Only g is used from this context, so the option count of 1 has no effect on the result.
  const proof::Election context = election_of(curve, election, 1);
  const SecretScalar x = curve.random_scalar();
  Point a1;
  curve.multiply(a1, context.g, x);
  for (std::size_t t = 0; t < others; ++t) {
    Point other = points(curve, election.shares()[t].public_line, 3)[0];
    curve.negate(other);
    curve.add(a1, a1, other);
  }
  // A2 and A3 of a share made honestly, so that only A1 is wrong.
  const std::string share = take(::keygen(election.params().c_str()));
  std::vector<Point> line = points(curve, share.substr(0, share.find('\n')), 3);
  line[0] = a1;
  Text out;
  append_points(out, curve, line);
  return out.c_str();
}

}  // namespace ectally::testing
