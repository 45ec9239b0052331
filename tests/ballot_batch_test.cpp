// Version-2 ballot proofs checked in batches: an honest batch holds, and a batch with false
// ballots anywhere in it names exactly those, as checking each alone would.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "proof/ballot_batch_v2.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/digest.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"
#include "tests/proof_election.h"

namespace ectally::testing {
namespace {

constexpr int kOptions = 3;

// The status is checked before the pointer is handed to take, so a failed call shows up as a test
// failure here and not only as an odd id later.
std::string new_id() {
  char* id = nullptr;
  expect_status(ectally_election_id(&id, nullptr), ECTALLY_OK);
  return take(id);
}

// Built on first use and then shared, so the id drawn by new_id stays the same for every ballot,
// forged or honest, and for the context that both tests check against.
const ProvedElection& election() {
  static const ProvedElection e(2, new_id());
  return e;
}

// Ways a ballot of the batch can be false while every token still reads.
enum class Fault { none, encrypts_two, sum_of_two, commitment_negated, option_from_other };

// The choice counts only for the faults that start from an honest ballot; the two forged ones have
// fixed marks and ignore it.
ProvedBallot ballot_with(Fault fault, int choice) {
  const ProvedElection& e = election();
  const char* id = e.election_id().c_str();
  switch (fault) {
    case Fault::none:
      return e.ballot(choice, kOptions);
    case Fault::encrypts_two:
      // The two lists differ only at the second option, where a 2 stands against a 1.
      return forged_ballot(e, {0, 2, 0}, {0, 1, 0}, id);
    case Fault::sum_of_two:
      // Here each option is a 0 or a 1 and both lists agree, so what is out of range is the sum, 1
      // + 0 + 1 = 2.
      return forged_ballot(e, {1, 0, 1}, {1, 0, 1}, id);
    case Fault::commitment_negated: {
      ProvedBallot b = e.ballot(choice, kOptions);
      auto tokens = split_on_space(b.proof);
      // Each option has 11 proof tokens, so 11 + 3 is the fourth token of the second option.
      // Swapping a parity keeps x and takes the other y, which is still a curve point: the text
      // reads and only the verification can fail.
      tokens[11 + 3] = tokens[11 + 3] == "0" ? "1" : "0";  // option 2's b0, negated
      b.proof.clear();
      for (const std::string& t : tokens) b.proof += (b.proof.empty() ? "" : " ") + t;
      return b;
    }
    case Fault::option_from_other: {
      const ProvedBallot to = e.ballot(choice, kOptions);
      const ProvedBallot from = e.ballot(1, kOptions);
      auto ballot = split_on_space(to.ballot);
      auto proof = split_on_space(to.proof);
      const auto from_ballot = split_on_space(from.ballot);
      const auto from_proof = split_on_space(from.proof);
      // The first option's 4 ballot tokens and 11 proof tokens move together, so they still belong
      // to each other; the rest of the proof was made beside a different first option.
      for (std::size_t i = 0; i < 4; ++i) ballot[i] = from_ballot[i];
      for (std::size_t i = 0; i < 11; ++i) proof[i] = from_proof[i];
      ProvedBallot out;
      for (const std::string& t : ballot) out.ballot += (out.ballot.empty() ? "" : " ") + t;
      for (const std::string& t : proof) out.proof += (out.proof.empty() ? "" : " ") + t;
      return out;
    }
  }
  return {};
}

TEST(BallotBatch, NamesExactlyTheFalseBallotsWhereverTheyAre) {
  struct Case {
    const char* name;
    std::size_t size;
    // Positions count from 0 and must be below size, since they index the faults without a bounds
    // check.
    std::vector<std::pair<std::size_t, Fault>> false_ballots;
  };
  const std::vector<Case> cases = {
      {"all honest", 37, {}},
      {"one ballot, honest", 1, {}},
      {"one ballot, false", 1, {{0, Fault::encrypts_two}}},
      {"the first", 16, {{0, Fault::encrypts_two}}},
      {"the last", 16, {{15, Fault::sum_of_two}}},
      {"two side by side", 23, {{11, Fault::commitment_negated}, {12, Fault::option_from_other}}},
      {"spread out",
       40,
       {{3, Fault::encrypts_two},
        {17, Fault::commitment_negated},
        {18, Fault::sum_of_two},
        {39, Fault::option_from_other}}},
      {"every one",
       4,
       {{0, Fault::encrypts_two},
        {1, Fault::sum_of_two},
        {2, Fault::commitment_negated},
        {3, Fault::option_from_other}}},
  };
  Curve curve;
  const proof::Election context = election_of(curve, election(), kOptions);
  const std::string& id = election().election_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Fault> faults(c.size, Fault::none);
    for (const auto& [at, fault] : c.false_ballots) faults[at] = fault;
    proof::BallotBatchV2 batch(curve, context, id);
    std::set<std::size_t> alone_failing;
    for (std::size_t i = 0; i < c.size; ++i) {
      // With three options the choice is i % 5, so it runs from 0 to 4, one past the last option:
      // ballot 39 gets 4.
      const ProvedBallot b = ballot_with(faults[i], static_cast<int>(i % (kOptions + 2)));
      const std::vector<Point> pairs = points(curve, b.ballot, 2 * kOptions);
      std::vector<proof::BitProof> bits;
      ASSERT_EQ(proof::read_ballot_proof_v2(curve, b.proof, kOptions, bits), "");
      // The single check works on a copy, so the batch below gets the bits just as they were read.
      std::vector<proof::BitProof> alone = bits;
      if (!proof::verify_ballot_proof_v2(curve, context, id, b.ballot, pairs, alone).empty())
        alone_failing.insert(i);
      // The batch hashes the line's tokens as they were read.
      const std::string line = b.ballot + " " + b.proof;
      // These are views into line, which must therefore outlive their use in add.
      std::vector<std::string_view> tokens;
      ASSERT_EQ(proof::split_tokens(line, false, tokens), "");
      // The code returned depends on the ballot's text alone, not on its proof, and is the same
      // for a false ballot; only failing tells the two apart.
      EXPECT_EQ(batch.add(b.ballot, tokens, pairs, bits), proof::sha256(b.ballot, "verify"));
    }
    std::set<std::size_t> expected;
    for (const auto& entry : c.false_ballots) expected.insert(entry.first);
    // Checked first on its own, this shows that each fault really makes a ballot false, so the
    // batch is compared with a tested answer.
    EXPECT_EQ(alone_failing, expected);
    const std::vector<std::size_t> found = batch.failing();
    EXPECT_EQ(std::set<std::size_t>(found.begin(), found.end()), expected);
    // The set above would hide a position named twice; the count does not.
    EXPECT_EQ(found.size(), expected.size());
    // Cleared, it takes a new batch.
    batch.clear();
    EXPECT_EQ(batch.size(), 0u);
    // After a case with false ballots, this also shows that none of the old positions stays
    // behind.
    EXPECT_TRUE(batch.failing().empty());
  }
}

// The proof's commitments are read all together, yet the fault named is the first in the text,
// whether it is a point with no curve point behind it, a parity or a scalar. "AAAB" is x = 1,
// for which x^3 + 2 = 3 is no square modulo p.
TEST(BallotBatch, TheProofReaderNamesTheFirstFaultOfTheText) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, const char*>> changes;  // proof token (from 0), text
    // The trailing space matters: without it "token 1" would also match "token 12".
    const char* named;
  };
  // Changes count from 0 and the reader's messages from 1, so a change at 8 is named as token 9.
  // In groups of 11, token 22 starts the third group (2 * 11) and 43 ends the fourth (3 * 11 +
  // 10), so these positions hold only for three options.
  const std::vector<Case> cases = {
      {"the first commitment off the curve", {{0, "AAAB"}}, "token 1 "},
      {"a parity", {{5, "2"}}, "token 6 "},
      {"a scalar before a later commitment off the curve", {{8, "AAA*"}, {22, "AAAB"}}, "token 9 "},
      {"a commitment off the curve before a later scalar",
       {{22, "AAAB"}, {43, "AAA*"}},
       "token 23 "},
      {"a scalar alone", {{20, "AAAA"}}, "token 21 "},
      {"the last commitment off the curve", {{39, "AAAB"}}, "token 40 "},
  };
  Curve curve;
  const ProvedBallot honest = election().ballot(1, kOptions);
  std::vector<proof::BitProof> bits;
  // The unchanged proof has to read, or a problem found below could come from something other than
  // the change.
  ASSERT_EQ(proof::read_ballot_proof_v2(curve, honest.proof, kOptions, bits), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tokens = split_on_space(honest.proof);
    // The checked at throws if a position lies past the proof's end, where plain indexing would
    // write outside the vector.
    for (const auto& [at, text] : c.changes) tokens.at(at) = text;
    std::string proof_text;
    for (const std::string& t : tokens) proof_text += (proof_text.empty() ? "" : " ") + t;
    const std::string problem = proof::read_ballot_proof_v2(curve, proof_text, kOptions, bits);
    // Position 0 means the message starts with the expected token; an empty message, a proof read
    // without complaint, fails here too.
    EXPECT_EQ(problem.rfind(c.named, 0), 0u) << problem;
  }
}

}  // namespace
}  // namespace ectally::testing
