// The proofs through the calls of ectally_proof.h: every honest step proves and verifies, the
// proving calls hand back exactly the plain operations' artifacts, and false statements,
// moved proofs and altered tokens are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ectally_proof.h"
#include "tests/proof_election.h"

namespace ectally::testing {
namespace {

// Runs small elections through the version 1 proof calls with the ProvedElection helper and checks
// both sides: honest proofs verify, and forged, moved or altered ones are refused with the right
// status and message. Data flows as in an election: public lines and key proofs give a joint key,
// ballots are encrypted and proved under it, addec sums them, each trustee proves a partial
// decryption of the sum, and tally reads the result. A false statement or misplaced proof expects
// ECTALLY_E_PROOF, unreadable text ECTALLY_E_INVALID. No test shares an election with another.
TEST(Proofs, AnHonestElectionProvesAndVerifiesEveryStep) {
  const ProvedElection election(3);
  for (const ProvedShare& share : election.shares()) {
    // The count argument is 0 for key lines; the ballot check below passes the real number of
    // options.
    EXPECT_EQ(ectally_check(ECTALLY_PUBLIC_LINE, share.public_line.c_str(), 0, nullptr),
              ECTALLY_OK);
    EXPECT_EQ(ectally_check(ECTALLY_SECRET_LINE, share.secret_line.c_str(), 0, nullptr),
              ECTALLY_OK);
    expect_status(ectally_verify_key(election.params().c_str(), share.public_line.c_str(),
                                     share.key_proof.c_str(), nullptr),
                  ECTALLY_OK);
  }
  // The plain combpk sees no proofs and must still give the same key from the same lines.
  EXPECT_EQ(election.joint_key(),
            take(::combpk(election.params().c_str(), election.public_lines().c_str())));

  constexpr int kOptions = 3;
  std::string ballots;
  // The loop goes one step beyond the options at both ends, so ballots that mark nothing, choices
  // 0 and kOptions + 1 = 4, are proved as well.
  for (int choice = 0; choice <= kOptions + 1; ++choice) {
    SCOPED_TRACE("choice " + std::to_string(choice));
    const ProvedBallot ballot = election.ballot(choice, kOptions);
    EXPECT_EQ(ectally_check(ECTALLY_BALLOT, ballot.ballot.c_str(), kOptions, nullptr), ECTALLY_OK);
    EXPECT_EQ(election.verify_ballot(ballot, kOptions), ECTALLY_OK);
    // addec takes all ballots as one text. Without the space the last token of one ballot would
    // fuse with the first token of the next.
    ballots += ballot.ballot + " ";
  }
  const std::string aggregate = take(::addec(ballots.c_str(), kOptions));
  std::string partials;
  for (std::size_t t = 0; t < election.shares().size(); ++t) {
    const ProvedPartial partial = election.partial(t, aggregate, kOptions);
    // dec draws nothing: the proving call's partial decryption is dec's, byte for byte.
    EXPECT_EQ(partial.partial,
              take(::dec(election.shares()[t].secret_line.c_str(), aggregate.c_str())));
    EXPECT_EQ(election.verify_partial(t, aggregate, partial, kOptions), ECTALLY_OK);
    // Partials are appended with nothing between them, unlike the ballots, because tally takes
    // them that way.
    partials += partial.partial;
  }
  // Choices 0 and 4 mark no option; 1, 2 and 3 one each.
  EXPECT_EQ(take(::tally(election.params().c_str(), aggregate.c_str(), partials.c_str(), kOptions)),
            "1 1 1");
}

// The joint key call pairs each public line with the proof at the same position, so the order of
// the two lists matters as much as their content.
TEST(Proofs, TheCheckedJointKeyIsCombpksAndRefusesALineWhoseProofFails) {
  const ProvedElection election(3);
  char* joint = nullptr;
  expect_status(ectally_combpk_checked(election.params().c_str(), election.public_lines().c_str(),
                                       election.key_proofs().c_str(), &joint, nullptr),
                ECTALLY_OK);
  EXPECT_EQ(take(joint), election.joint_key());

  // The second trustee's proof stands beside the third one's line.
  const auto& shares = election.shares();
  const std::string lines =
      shares[0].public_line + "\n" + shares[1].public_line + "\n" + shares[2].public_line + "\n";
  const std::string proofs =
      shares[0].key_proof + "\n" + shares[2].key_proof + "\n" + shares[1].key_proof + "\n";
  ectally_error error{};
  EXPECT_EQ(ectally_combpk_checked(election.params().c_str(), lines.c_str(), proofs.c_str(), &joint,
                                   &error),
            ECTALLY_E_PROOF);
  // joint was last set by the successful call, so null here shows that a refused call clears its
  // output instead of leaving an old pointer that a caller might free twice.
  EXPECT_EQ(joint, nullptr);
  EXPECT_STREQ(error.message,
               "public line 2: its key proof does not hold: the proof of knowledge of the "
               "discrete log of A1 fails");
}

// A version 1 key proof does not depend on the trustee's position, so a repeated line passes its
// proof check and has to be caught by comparing the lines themselves.
TEST(Proofs, TheCheckedJointKeyRefusesATrusteesKeyGivenAgain) {
  // Every copy's proof holds, and the copy's owner alone would hold the joint key's secret.
  const ProvedElection election(2);
  const auto& shares = election.shares();
  const std::string lines = shares[0].public_line + "\n" + shares[1].public_line + "\n" +
                            shares[0].public_line + "\n" + shares[0].public_line + "\n";
  const std::string proofs = shares[0].key_proof + "\n" + shares[1].key_proof + "\n" +
                             shares[0].key_proof + "\n" + shares[0].key_proof + "\n";
  char* joint = nullptr;
  ectally_error error{};
  EXPECT_EQ(ectally_combpk_checked(election.params().c_str(), lines.c_str(), proofs.c_str(), &joint,
                                   &error),
            ECTALLY_E_PROOF);
  EXPECT_EQ(joint, nullptr);
  EXPECT_STREQ(error.message,
               "public line 3: the same public line as public line 1: a copy of that trustee's "
               "key");
}

TEST(Proofs, ARogueKeyWithoutItsDiscreteLogIsRefused) {
  const ProvedElection election(3);
  const std::string rogue = rogue_public_line(election);
  // The rogue trustee can offer only a proof made for some share it does know.
  const std::string lines = election.shares()[0].public_line + "\n" +
                            election.shares()[1].public_line + "\n" + rogue + "\n";
  // These are the honest proofs of all three trustees, so the rogue line in third place stands
  // beside a proof that holds only for the third trustee's real line.
  const std::string proofs = election.key_proofs();
  char* joint = nullptr;
  ectally_error error{};
  EXPECT_EQ(ectally_combpk_checked(election.params().c_str(), lines.c_str(), proofs.c_str(), &joint,
                                   &error),
            ECTALLY_E_PROOF);
  EXPECT_NE(std::string(error.message).find("public line 3: its key proof does not hold"),
            std::string::npos)
      << error.message;
}

// One forged ballot and the failure it must cause. plaintexts and claimed run in parallel, one
// entry for each option; failure leaves out the "ballot proof: " prefix, which the test puts in
// front.
struct FalseBallot {
  const char* name;
  // What is really encrypted, which may lie outside 0 and 1.
  std::vector<int> plaintexts;
  std::vector<int> claimed;  // the bits the cheating prover proves with
  const char* failure;
};

// An option outside 0 and 1 is exposed by its own proof; several options that are each 0 or 1 are
// exposed only by the proof of the sum. With {1, 0, 1} every option proof holds and the sum 2
// fails. With {1, -1, 0} the sum is 0 and fits, so without the option proofs a ballot that takes a
// vote away from option 2 would pass.
TEST(Proofs, ABallotThatAddsMoreThanOneVoteHasNoProofThatHolds) {
  const ProvedElection election(2);
  const FalseBallot cases[] = {
      {"2 in one option",
       {0, 2, 0},
       {0, 1, 0},
       "option 2: the proof that it encrypts 0 or 1 fails"},
      {"2 proved as 0", {2, 0, 0}, {0, 0, 0}, "option 1: the proof that it encrypts 0 or 1 fails"},
      {"-1 in one option",
       {0, 0, -1},
       {0, 0, 0},
       "option 3: the proof that it encrypts 0 or 1 fails"},
      {"-1 proved as 1",
       {1, -1, 0},
       {1, 1, 0},
       "option 2: the proof that it encrypts 0 or 1 fails"},
      {"1 in two options",
       {1, 0, 1},
       {1, 0, 1},
       "the proof that the sum of the options encrypts 0 or 1 fails"},
      {"1 in every option",
       {1, 1, 1},
       {1, 1, 1},
       "the proof that the sum of the options encrypts 0 or 1 fails"},
  };
  for (const FalseBallot& c : cases) {
    SCOPED_TRACE(c.name);
    const ProvedBallot ballot = forged_ballot(election, c.plaintexts, c.claimed);
    ectally_error error{};
    EXPECT_EQ(election.verify_ballot(ballot, 3, &error), ECTALLY_E_PROOF);
    // The whole message is compared, so a ballot refused for some other reason does not count as a
    // pass. {0, 2, 0} breaks the sum too, yet option 2 is what must be reported.
    EXPECT_EQ(std::string(error.message), std::string("ballot proof: ") + c.failure);
  }
  // The same prover with true statements: its ballots verify, so the cases above fail for
  // their plaintexts alone.
  EXPECT_EQ(election.verify_ballot(forged_ballot(election, {0, 1, 0}, {0, 1, 0}), 3), ECTALLY_OK);
  // Marking no option is a true statement as well, since the sum may be 0.
  EXPECT_EQ(election.verify_ballot(forged_ballot(election, {0, 0, 0}, {0, 0, 0}), 3), ECTALLY_OK);
}

// Takes genuine proofs and changes only what they are checked against, which shows that a proof
// cannot be reused elsewhere.
TEST(Proofs, AProofMovedToAnotherBallotOptionOrElectionFails) {
  const ProvedElection election(2);
  // The key proof further down is refused under this election's parameters alone, so each
  // ProvedElection has to come with parameters of its own for this test to work.
  const ProvedElection other(2);
  const ProvedBallot first = election.ballot(1, 2);
  const ProvedBallot second = election.ballot(2, 2);

  // Another ballot.
  EXPECT_EQ(election.verify_ballot({first.ballot, second.proof}, 2), ECTALLY_E_PROOF);
  // Another option: the pairs of options 1 and 2 swapped, with their proofs.
  const auto tokens = split_on_space(first.ballot);
  // With 2 options the ballot has 8 tokens, 4 for each option, and the proof has 12: 4 for each
  // option, then 4 for the sum.
  const auto proof = split_on_space(first.proof);
  // Builds a text from the tokens at the given indices, in that order and one space apart.
  auto join = [](const std::vector<std::string>& parts, std::vector<std::size_t> order) {
    std::string out;
    for (std::size_t i : order) out += (out.empty() ? "" : " ") + parts[i];
    return out;
  };
  // Each pair keeps its own proof, and the sum does not change when options trade places, so the
  // sum's tokens 8 to 11 stay where they are. Only the option numbers are wrong now, and that has
  // to be enough for a refusal.
  const ProvedBallot swapped{join(tokens, {4, 5, 6, 7, 0, 1, 2, 3}),
                             join(proof, {4, 5, 6, 7, 0, 1, 2, 3, 8, 9, 10, 11})};
  ectally_error error{};
  EXPECT_EQ(election.verify_ballot(swapped, 2, &error), ECTALLY_E_PROOF);
  EXPECT_STREQ(error.message, "ballot proof: option 1: the proof that it encrypts 0 or 1 fails");
  // Another election.
  EXPECT_EQ(other.verify_ballot(first, 2), ECTALLY_E_PROOF);
  // A key proof for another trustee, and in another election.
  EXPECT_EQ(ectally_verify_key(election.params().c_str(), election.shares()[0].public_line.c_str(),
                               election.shares()[1].key_proof.c_str(), nullptr),
            ECTALLY_E_PROOF);
  EXPECT_EQ(ectally_verify_key(other.params().c_str(), election.shares()[0].public_line.c_str(),
                               election.shares()[0].key_proof.c_str(), nullptr),
            ECTALLY_E_PROOF);
  // A partial decryption proof for another aggregate.
  const std::string aggregate = take(::addec((first.ballot + " " + second.ballot).c_str(), 2));
  // Proved over the sum of both ballots, then checked below against a sum that holds only the
  // first.
  const ProvedPartial partial = election.partial(0, aggregate, 2);
  const std::string other_aggregate = take(::addec(first.ballot.c_str(), 2));
  EXPECT_EQ(election.verify_partial(0, other_aggregate, partial, 2), ECTALLY_E_PROOF);
}

// The partial decryption and its proof fit each other; what they do not fit is the public line
// they are checked against.
TEST(Proofs, APartialDecryptionWithAnotherSecretFails) {
  const ProvedElection election(2);
  const ProvedBallot ballot = election.ballot(1, 2);
  const std::string aggregate = take(::addec(ballot.ballot.c_str(), 2));
  // Trustee 2's secret, checked against trustee 1's public line.
  const ProvedPartial partial = election.partial(1, aggregate, 2);
  ectally_error error{};
  EXPECT_EQ(election.verify_partial(0, aggregate, partial, 2, &error), ECTALLY_E_PROOF);
  EXPECT_STREQ(error.message,
               "partial proof: option 1: the proof that the entry uses the secret of A1 fails");
}

// Goes through the ballot's tokens and then the proof's, altering one at a time and keeping the
// other text honest, so that a token no check depends on would show up by its number.
TEST(Proofs, EveryAlteredTokenOfABallotOrItsProofIsRefused) {
  const ProvedElection election(2);
  const ProvedBallot honest = election.ballot(2, 2);
  for (int part = 0; part < 2; ++part) {
    const std::string& text = part == 0 ? honest.ballot : honest.proof;
    const auto tokens = split_on_space(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      SCOPED_TRACE((part == 0 ? "ballot token " : "proof token ") + std::to_string(i + 1));
      auto altered = tokens;
      std::string& token = altered[i];
      // A parity flips; any other token has its last digit changed.
      if (token == "0" || token == "1") {
        // The flip leaves a well-formed parity, so the text still has the right shape and the
        // refusal cannot come from a stray character.
        token = token == "0" ? "1" : "0";
      } else {
        // The last digit becomes A, or B if it was A already, so the token is certain to differ
        // and keeps its length.
        token.back() = token.back() == 'A' ? 'B' : 'A';
      }
      std::string joined;
      for (const std::string& t : altered) joined += (joined.empty() ? "" : " ") + t;
      const ProvedBallot tampered =
          part == 0 ? ProvedBallot{joined, honest.proof} : ProvedBallot{honest.ballot, joined};
      const ectally_status status = election.verify_ballot(tampered, 2);
      // Which of the two comes back depends on the altered token: if it still reads as a point or
      // a scalar the proof fails, otherwise the text itself is refused.
      EXPECT_TRUE(status == ECTALLY_E_PROOF || status == ECTALLY_E_INVALID) << status;
    }
  }
}

// Each case starts from a genuine key proof of 4 tokens and breaks its text in one way. The
// messages quote only the first 24 characters of a long token: "AAAA" and 20 characters of
// tokens[0] in one case, the first 24 of n in another.
TEST(Proofs, AProofTextThatTheProversNeverWriteIsRefusedNamingItsToken) {
  const ProvedElection election(1);
  const ProvedShare& share = election.shares()[0];
  const auto tokens = split_on_space(share.key_proof);
  // Starts with a space so that it can follow a replaced first token directly; one more space in
  // front makes token 2 empty.
  const std::string rest = " " + tokens[1] + " " + tokens[2] + " " + tokens[3];
  const struct {
    std::string proof;
    std::string message;
  } cases[] = {
      {tokens[0] + " " + tokens[1] + " " + tokens[2], "key proof: 3 tokens where 4 belong"},
      {share.key_proof + " " + tokens[0], "key proof: 5 tokens where 4 belong"},
      {tokens[0] + " " + rest, "key proof: token 2 (\"\"): empty: two spaces in a row"},
      {share.key_proof + " ", "key proof: token 5 (\"\"): empty: two spaces in a row"},
      {"AAAA" + tokens[0] + rest, "key proof: token 1 (\"AAAA" + tokens[0].substr(0, 20) +
                                      "\"...): not canonical radix-64: an extra leading \"AAAA\""},
      {tokens[0].substr(1) + rest, "its length is no multiple of 4"},
      {"AB#D" + rest, "key proof: token 1 (\"AB#D\"): a character outside the radix-64 alphabet"},
      // n itself: a scalar is written below n.
      {"ACUjZIJAAAABujRNgAAAAAf/n4AAAAAAEKEAAAAAAAAN" + rest,
       "key proof: token 1 (\"ACUjZIJAAAABujRNgAAAAAf/\"...): a scalar at or above n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proof);
    ectally_error error{};
    EXPECT_EQ(ectally_verify_key(election.params().c_str(), share.public_line.c_str(),
                                 c.proof.c_str(), &error),
              ECTALLY_E_INVALID);
    // Searched for, not compared whole, because the case with its first character cut off gives
    // only the end of its message.
    EXPECT_NE(std::string(error.message).find(c.message), std::string::npos) << error.message;
  }
  // n - 1 is a scalar, though not this proof's.
  EXPECT_EQ(
      ectally_verify_key(election.params().c_str(), share.public_line.c_str(),
                         ("ACUjZIJAAAABujRNgAAAAAf/n4AAAAAAEKEAAAAAAAAM" + rest).c_str(), nullptr),
      ECTALLY_E_PROOF);
}

// The call joins ballot and proof with one space, hashes that without a line end and returns 64
// lower-case hex digits. "a" is no ballot and "b" no proof, yet the call succeeds, so it hashes
// its input without checking it.
TEST(Proofs, TheBallotCodeIsTheSha256OfTheBallotsRecordLine) {
  char* code = nullptr;
  // SHA-256 of "a b", worked out with sha256sum.
  expect_status(ectally_ballot_code("a", "b", &code, nullptr), ECTALLY_OK);
  EXPECT_EQ(take(code), "c8687a08aa5d6ed2044328fa6a697ab8e96dc34291e8c2034ae8c38e6fcc6d65");
}

TEST(Proofs, ProvingCallsRefuseWhatTheyCannotProve) {
  const ProvedElection election(1);
  char* ballot = nullptr;
  char* proof = nullptr;
  ectally_error error{};
  // The last number is the option count, and a ballot with 0 options is refused as a bad argument.
  EXPECT_EQ(ectally_enc_proved(election.params().c_str(), election.joint_key().c_str(), 1, 0,
                               &ballot, &proof, &error),
            ECTALLY_E_ARGUMENT);
  // Both outputs are null after a refusal, so there is nothing to free.
  EXPECT_EQ(ballot, nullptr);
  EXPECT_EQ(proof, nullptr);
  // One missing output refuses the whole call, so a caller cannot end up with a ballot that has no
  // proof.
  EXPECT_EQ(ectally_enc_proved(election.params().c_str(), election.joint_key().c_str(), 1, 2,
                               &ballot, nullptr, &error),
            ECTALLY_E_NULL_ARGUMENT);
  EXPECT_EQ(ballot, nullptr);
  EXPECT_STREQ(error.message, "enc: proof is NULL");
  EXPECT_EQ(
      ectally_enc_proved("AAA# 0", election.joint_key().c_str(), 1, 2, &ballot, &proof, &error),
      ECTALLY_E_INVALID);
  // A secret line that is not one is named without any of its characters.
  EXPECT_EQ(ectally_dec_proved(election.params().c_str(), election.joint_key().c_str(), "AAAx#",
                               election.joint_key().c_str(), 1, &ballot, &proof, &error),
            ECTALLY_E_INVALID);
  // Error messages may end up in logs, so not even part of a malformed secret line may be quoted
  // in them.
  EXPECT_EQ(std::string(error.message).find("x#"), std::string::npos) << error.message;
}

}  // namespace
}  // namespace ectally::testing
