// Version 2 of the proofs through the calls of ectally_proof.h: an honest election proves and
// verifies every step, the artifacts are the plain operations', and false ballots, proofs
// moved to another election, trustee or ballot, and malformed ids are refused.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ectally_proof.h"
#include "tests/proof_election.h"

namespace ectally::testing {
namespace {

// Repeats the election checks for version 2 of the proofs, where each proof is tied to an election
// id, and key and partial proofs also to a trustee number counted from 1. fresh_election_id draws
// the id given to ProvedElection, which then makes and verifies version 2 proofs; direct calls
// need the same id, or an honest proof is refused. Besides the honest run, the tests forge
// ballots, change only the id or the trustee number, disturb proof tokens one by one and pass
// malformed ids.
std::string fresh_election_id() {
  char* id = nullptr;
  expect_status(ectally_election_id(&id, nullptr), ECTALLY_OK);
  return take(id);
}

// 64 hex digits are 256 bits, so a repeat among four ids would point to a broken generator and not
// to chance.
TEST(ProofsV2, ElectionIdsAreFreshLowerCaseHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    const std::string id = fresh_election_id();
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a size of 4 means that all four ids differ.
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(ectally_election_id(nullptr, nullptr), ECTALLY_E_NULL_ARGUMENT);
}

TEST(ProofsV2, AnHonestElectionProvesAndVerifiesEveryStep) {
  const ProvedElection election(3, fresh_election_id());
  // params and id borrow from strings inside election, so params() and election_id() must return
  // references and election must outlive both pointers.
  const char* params = election.params().c_str();
  const char* id = election.election_id().c_str();
  for (std::size_t t = 0; t < election.shares().size(); ++t) {
    const ProvedShare& share = election.shares()[t];
    EXPECT_EQ(ectally_check(ECTALLY_PUBLIC_LINE, share.public_line.c_str(), 0, nullptr),
              ECTALLY_OK);
    EXPECT_EQ(ectally_check(ECTALLY_SECRET_LINE, share.secret_line.c_str(), 0, nullptr),
              ECTALLY_OK);
    // Shares are indexed from 0 and trustees numbered from 1, hence t + 1. With plain t, trustee 1
    // would be checked as 0, which the version 2 calls refuse.
    expect_status(
        ectally_verify_key_v2(params, id, static_cast<int>(t) + 1, share.public_line.c_str(),
                              share.key_proof.c_str(), nullptr),
        ECTALLY_OK);
  }
  // No trustee numbers are passed here: a line's position gives its number, so lines and proofs
  // must stand in trustee order.
  char* joint = nullptr;
  expect_status(ectally_combpk_checked_v2(params, id, election.public_lines().c_str(),
                                          election.key_proofs().c_str(), &joint, nullptr),
                ECTALLY_OK);
  EXPECT_EQ(take(joint), election.joint_key());
  // The id enters the proofs only; the plain combpk takes none and gives the same key.
  EXPECT_EQ(election.joint_key(), take(::combpk(params, election.public_lines().c_str())));

  constexpr int kOptions = 3;
  std::string ballots;
  for (int choice = 0; choice <= kOptions + 1; ++choice) {
    SCOPED_TRACE("choice " + std::to_string(choice));
    const ProvedBallot ballot = election.ballot(choice, kOptions);
    EXPECT_EQ(ectally_check(ECTALLY_BALLOT, ballot.ballot.c_str(), kOptions, nullptr), ECTALLY_OK);
    EXPECT_EQ(election.verify_ballot(ballot, kOptions), ECTALLY_OK);
    // Version 1's verifier reads another text.
    EXPECT_EQ(ectally_verify_ballot(params, election.joint_key().c_str(), ballot.ballot.c_str(),
                                    ballot.proof.c_str(), kOptions, nullptr),
              ECTALLY_E_INVALID);
    ballots += ballot.ballot + " ";
  }
  const std::string aggregate = take(::addec(ballots.c_str(), kOptions));
  std::string partials;
  for (std::size_t t = 0; t < election.shares().size(); ++t) {
    const ProvedPartial partial = election.partial(t, aggregate, kOptions);
    // The plain dec takes no id, so the partial decryption itself does not depend on the version;
    // only its proof does.
    EXPECT_EQ(partial.partial,
              take(::dec(election.shares()[t].secret_line.c_str(), aggregate.c_str())));
    EXPECT_EQ(election.verify_partial(t, aggregate, partial, kOptions), ECTALLY_OK);
    partials += partial.partial;
  }
  EXPECT_EQ(take(::tally(params, aggregate.c_str(), partials.c_str(), kOptions)), "1 1 1");
}

TEST(ProofsV2, ABallotThatAddsMoreThanOneOrANegativeCountFails) {
  const ProvedElection election(2, fresh_election_id());
  // A false ballot with the message it must cause; an empty message marks a true ballot that must
  // verify.
  struct Case {
    std::vector<int> plaintexts;
    std::vector<int> claimed;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{2, 0, 0}, {1, 0, 0}, "ballot proof: option 1: the proof that it encrypts 0 or 1 fails"},
      {{0, -1, 0}, {0, 0, 0}, "ballot proof: option 2: the proof that it encrypts 0 or 1 fails"},
      {{1, 1, 0},
       {1, 1, 0},
       "ballot proof: the proof that the sum of the options encrypts 0 or 1 fails"},
      {{0, 0, 1}, {0, 0, 1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The forger gets the right id, so the false statement is the one thing that can fail. {0, 0,
    // 1} goes through the same forger and passes, which rules out a fault in the forger itself.
    const ProvedBallot ballot =
        forged_ballot(election, c.plaintexts, c.claimed, election.election_id().c_str());
    ectally_error error{};
    const ectally_status status = election.verify_ballot(ballot, 3, &error);
    EXPECT_EQ(status, *c.message == '\0' ? ECTALLY_OK : ECTALLY_E_PROOF);
    // This also requires an empty message after success, as the last case shows.
    EXPECT_STREQ(error.message, c.message);
  }
}

TEST(ProofsV2, AProofMovedToAnotherElectionOrTrusteeFails) {
  const ProvedElection election(2, fresh_election_id());
  // Parameters, keys and ballots stay the same below and only the id or the trustee number
  // changes, so nothing else can cause the refusals.
  const std::string other_id = fresh_election_id();
  const char* params = election.params().c_str();
  const char* id = election.election_id().c_str();
  const char* joint = election.joint_key().c_str();
  const ProvedShare& first = election.shares()[0];
  constexpr int kOptions = 2;
  const ProvedBallot ballot = election.ballot(1, kOptions);
  const std::string aggregate = take(::addec(ballot.ballot.c_str(), kOptions));
  const ProvedPartial partial = election.partial(0, aggregate, kOptions);

  EXPECT_EQ(ectally_verify_key_v2(params, other_id.c_str(), 1, first.public_line.c_str(),
                                  first.key_proof.c_str(), nullptr),
            ECTALLY_E_PROOF);
  EXPECT_EQ(ectally_verify_key_v2(params, id, 2, first.public_line.c_str(), first.key_proof.c_str(),
                                  nullptr),
            ECTALLY_E_PROOF);
  EXPECT_EQ(ectally_verify_ballot_v2(params, other_id.c_str(), joint, ballot.ballot.c_str(),
                                     ballot.proof.c_str(), kOptions, nullptr),
            ECTALLY_E_PROOF);
  EXPECT_EQ(ectally_verify_partial_v2(params, other_id.c_str(), joint, 1, first.public_line.c_str(),
                                      aggregate.c_str(), partial.partial.c_str(),
                                      partial.proof.c_str(), kOptions, nullptr),
            ECTALLY_E_PROOF);
  // The line and the partial decryption are still trustee 1's; the number 2 alone makes the proof
  // fail.
  EXPECT_EQ(
      ectally_verify_partial_v2(params, id, joint, 2, first.public_line.c_str(), aggregate.c_str(),
                                partial.partial.c_str(), partial.proof.c_str(), kOptions, nullptr),
      ECTALLY_E_PROOF);
}

TEST(ProofsV2, EveryAlteredTokenOfABallotProofIsRefused) {
  const ProvedElection election(1, fresh_election_id());
  constexpr int kOptions = 2;
  const ProvedBallot ballot = election.ballot(2, kOptions);
  // Each token in turn replaced by the token after it (the last by the first): a point's x by
  // another x or by a parity, a scalar by another scalar.
  std::vector<std::string> tokens;
  // The loop ends at the break. For the last token find returns npos, and npos - at is longer than
  // what is left, so substr simply takes the rest.
  for (std::size_t at = 0;;) {
    const std::size_t end = ballot.proof.find(' ', at);
    tokens.push_back(ballot.proof.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // Eleven tokens for each option and eleven more for the sum: 11 * 3 = 33 with 2 options.
  ASSERT_EQ(tokens.size(), 11u * (kOptions + 1));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::vector<std::string> altered = tokens;
    // For i = 32 the index wraps round to 0.
    altered[i] = tokens[(i + 1) % tokens.size()];
    // Equal neighbours would leave the proof unchanged, and an unchanged proof verifies.
    if (altered[i] == tokens[i]) continue;
    std::string proof;
    for (const std::string& token : altered) proof += (proof.empty() ? "" : " ") + token;
    const ectally_status status = election.verify_ballot({ballot.ballot, proof}, kOptions);
    EXPECT_TRUE(status == ECTALLY_E_PROOF || status == ECTALLY_E_INVALID)
        << "token " << i + 1 << ": " << ectally_status_text(status);
  }
}

// A malformed id and a trustee number below 1 have different statuses. The bad ids are one
// character too short at 63, one too long at 65, and of the right length but starting with a
// character that is no hex digit.
TEST(ProofsV2, MalformedIdsAndTrusteesAreRefusedBeforeAnyWork) {
  const ProvedElection election(1, fresh_election_id());
  const char* params = election.params().c_str();
  const std::string id = election.election_id();
  struct Case {
    std::string id;
    int trustee;
    ectally_status expected;
  };
  const std::vector<Case> cases = {
      {id.substr(0, 63), 1, ECTALLY_E_INVALID},
      {id + "0", 1, ECTALLY_E_INVALID},
      {"G" + id.substr(1), 1, ECTALLY_E_INVALID},
      {id, 0, ECTALLY_E_ARGUMENT},
      {id, -1, ECTALLY_E_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + " " + std::to_string(c.trustee));
    char* share = nullptr;
    char* proof = nullptr;
    EXPECT_EQ(ectally_keygen_proved_v2(params, c.id.c_str(), c.trustee, &share, &proof, nullptr),
              c.expected);
    // Neither output may be set, so a caller never holds a share without its proof or a proof
    // without its share.
    EXPECT_EQ(share, nullptr);
    EXPECT_EQ(proof, nullptr);
  }
}

}  // namespace
}  // namespace ectally::testing
