// Strict validation: everything the writers produce is accepted, and a table of what they
// never produce is rejected per artifact kind, each with the token named.
#include "api/artifact_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ectally_safe.h"
#include "proof/strict_text.h"
#include "tests/election_fixture.h"

namespace ectally {
namespace {

using ::testing::HasSubstr;
using testing::take;

// `message` may be null when a test needs only the status.
ectally_status check(ectally_artifact kind, const std::string& text, int n, std::string* message) {
  ectally_error error;
  const ectally_status status = ectally_check(kind, text.c_str(), n, &error);
  if (message) *message = error.message;
  return status;
}

// Counts `token` from 0, while with_tab_after and the error messages count from 1. `with` goes in
// as it is, so a space inside it makes two spaces in a row, and at() throws when there is no such
// token.
std::string replaced(const std::string& text, std::size_t token, const std::string& with) {
  auto tokens = testing::split_on_space(text);
  tokens.at(token) = with;
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) out += (i ? " " : "") + tokens[i];
  return out;
}

// `text` with the space after its token `token` (from 1) replaced by a tab.
std::string with_tab_after(std::string text, std::size_t token) {
  // After the loop `at` is one past the space wanted. In "a b c" with token 2 it goes to 2, then
  // 4, and text[3], the space after b, becomes the tab. The text must hold at least `token`
  // spaces: a failed find would wrap `at` to 0.
  std::size_t at = 0;
  for (std::size_t i = 0; i < token; ++i) at = text.find(' ', at) + 1;
  text[at - 1] = '\t';
  return text;
}

class ArtifactCheck : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees another's election.
  testing::Election election{2};
};

TEST_F(ArtifactCheck, EverythingTheWritersProduceIsAccepted) {
  const std::string ballots = election.ballots({1, 3, 2}, 3);
  const std::string aggregate = take(addec(ballots.c_str(), 3));
  const std::string partial = election.partials(aggregate, {1});
  const std::string share = take(keygen(election.params().c_str()));
  const auto parts = testing::split_share(share);
  struct Case {
    ectally_artifact kind;
    std::string text;
    int n;
  };
  // The empty ballot is right for 0 options, and a ballot made with 9 on a single option is still
  // well formed. These guard against a check so strict that it refuses the writers' own output.
  const Case cases[] = {
      {ECTALLY_PARAMS, election.params(), 0},
      {ECTALLY_PUBLIC_LINE, parts.public_line, 0},
      {ECTALLY_SECRET_LINE, parts.secret_line, 0},
      {ECTALLY_JOINT_KEY, election.joint_key(), 0},
      {ECTALLY_BALLOT, election.ballot(2, 3), 3},
      {ECTALLY_BALLOT, election.ballot(9, 1), 1},
      {ECTALLY_BALLOT, "", 0},
      {ECTALLY_AGGREGATE, aggregate, 3},
      {ECTALLY_PARTIAL, partial, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    std::string message;
    EXPECT_EQ(check(c.kind, c.text, c.n, &message), ECTALLY_OK) << message;
  }
}

TEST_F(ArtifactCheck, WhatTheWritersNeverProduceIsRejectedNamingTheToken) {
  const std::string ballot = election.ballot(1, 2);
  const std::string aggregate = take(addec(ballot.c_str(), 2));
  const std::string partial = election.partials(aggregate, {0});
  const std::string& params = election.params();
  const std::string& key = election.joint_key();
  const std::string line = testing::split_share(take(keygen(params.c_str()))).public_line;
  // A valid x to build faults from, so that a case is wrong only in the way its name says.
  const std::string x = testing::split_on_space(ballot)[0];
  // p itself, written canonically: the smallest x that is too large.
  const std::string p = "ACUjZIJAAAABujRNgAAAAAhhIQAAAAAAE6cAAAAAAAAT";  // base64 of its 33 bytes
  struct Case {
    const char* name;
    ectally_artifact kind;
    std::string text;
    int n;
    const char* named;  // what the message must hold
  };
  // Positions given to replaced are one less than the token named: changing 4 must name token 5. A
  // ballot has four tokens an option, so two options give 8 and asking for three wants 12, while
  // asking for one makes token 5 the first too many. "AAAA" before an x adds only zero bytes: the
  // same number in a longer form. The infinity case swaps the first point for an empty x and
  // parity 0. A partial ends each pair with a space, so both a lacking and a doubled last space
  // are faults.
  const Case cases[] = {
      {"too few tokens", ECTALLY_BALLOT, ballot, 3, "8 tokens where 12 belong"},
      {"too many tokens", ECTALLY_BALLOT, ballot + " " + ballot, 1, "token 5"},
      {"anything after the last token", ECTALLY_JOINT_KEY, key + " AAAB", 0, "token 7"},
      {"a trailing line feed", ECTALLY_AGGREGATE, aggregate + "\n", 2, "token 8"},
      {"a trailing space", ECTALLY_PARAMS, params + " ", 0, "token 4"},
      {"two spaces", ECTALLY_BALLOT, replaced(ballot, 1, " 0"), 2, "token 2 (\"\"): empty"},
      {"a tab", ECTALLY_PUBLIC_LINE, with_tab_after(line, 2), 0, "token 2"},
      {"an extra leading A group", ECTALLY_BALLOT, replaced(ballot, 4, "AAAA" + x), 2, "token 5"},
      {"a length no multiple of 4", ECTALLY_BALLOT, replaced(ballot, 0, x.substr(1)), 2, "token 1"},
      {"a foreign character", ECTALLY_AGGREGATE, replaced(aggregate, 2, "AB#C"), 2, "token 3"},
      {"x at p", ECTALLY_BALLOT, replaced(ballot, 6, p), 2, "at or above p"},
      {"x with no point", ECTALLY_PUBLIC_LINE, replaced(line, 0, "AAAB"), 0, "no curve point"},
      {"the point at infinity", ECTALLY_AGGREGATE,
       " 0 " + aggregate.substr(aggregate.find(' ', aggregate.find(' ') + 1) + 1), 2, "token 1"},
      {"parity 2", ECTALLY_BALLOT, replaced(ballot, 3, "2"), 2, "token 4"},
      {"parity 01", ECTALLY_JOINT_KEY, replaced(key, 5, "01"), 0, "token 6"},
      {"parity 1 in the parameters", ECTALLY_PARAMS, replaced(params, 3, "1"), 0, "token 4"},
      {"a partial without its last space", ECTALLY_PARTIAL, partial.substr(0, partial.size() - 1),
       2, "token 4"},
      {"a partial with two spaces", ECTALLY_PARTIAL, partial + " ", 2, "token 5"},
      {"a secret line with a line feed", ECTALLY_SECRET_LINE,
       testing::split_share(take(keygen(params.c_str()))).secret_line + "\n", 0, "secret line"},
      {"a secret line below 2^255", ECTALLY_SECRET_LINE, "AH" + std::string(42, 'A'), 0,
       "secret line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_EQ(check(c.kind, c.text, c.n, &message), ECTALLY_E_INVALID);
    // Only a fragment is compared, enough to show that the right token or reason was found.
    EXPECT_THAT(message, HasSubstr(c.named));
  }
}

TEST(ArtifactCheckArguments, UnknownKindsAndNegativeCountsAreArgumentErrors) {
  // Plain integers rather than the enum, because the values wanted lie outside it.
  for (const std::int32_t kind : {0, 8, 99, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(kind);
    ectally_error error;
    EXPECT_EQ(ectally_check(kind, "AAA0 0 AAAC 0", 0, &error), ECTALLY_E_ARGUMENT);
    EXPECT_STREQ(error.message, "check: unknown artifact kind");
  }
  // Empty text with a count of 0 is accepted, so the -1 is all that is wrong here.
  EXPECT_EQ(check(ECTALLY_BALLOT, "", -1, nullptr), ECTALLY_E_ARGUMENT);
}

TEST(ArtifactCheckArguments, ASecretLineIsRejectedWithoutShowingIt) {
  std::string message;
  // 14 + 29 + 1 = 44 characters, a full line's length, with a last character that is no base64
  // digit.
  const std::string secret = "AIsecretsecret" + std::string(29, 'Q') + "#";
  EXPECT_EQ(check(ECTALLY_SECRET_LINE, secret, 0, &message), ECTALLY_E_INVALID);
  EXPECT_THAT(message, ::testing::Not(HasSubstr("secret#")));
  // The long run of Q's makes a quoted stretch easy to spot: two in a row are enough to fail.
  EXPECT_THAT(message, ::testing::Not(HasSubstr("QQ")));
}

// A check that hands back its points reads them as the proof layer's strict reader does, even
// and odd y alike: the proving calls take them from the check instead of decompressing twice.
TEST_F(ArtifactCheck, ThePointsOfACheckAreThoseOfTheStrictReader) {
  const std::string ballots = election.ballots({1, 3, 2}, 3);
  const std::string aggregate = take(addec(ballots.c_str(), 3));
  const std::string partial = election.partials(aggregate, {1});
  const std::string public_line =
      testing::split_share(take(keygen(election.params().c_str()))).public_line;
  struct Case {
    ectally_artifact kind;
    std::string text;
    int n;
    // The number of points the strict reader must be told to expect: for 3 options, 6 in a ballot
    // or aggregate but 3 in a partial.
    std::size_t pairs;
    // Partials end in a space, which the reader accepts only when told to.
    bool trailing_space;
  };
  const Case cases[] = {
      {ECTALLY_PARAMS, election.params(), 0, 2, false},
      {ECTALLY_PUBLIC_LINE, public_line, 0, 3, false},
      {ECTALLY_JOINT_KEY, election.joint_key(), 0, 3, false},
      {ECTALLY_BALLOT, election.ballot(2, 3), 3, 6, false},
      {ECTALLY_AGGREGATE, aggregate, 3, 6, false},
      {ECTALLY_PARTIAL, partial, 3, 3, true},
  };
  Curve curve;
  // Keeps the test from passing on even points alone, where a wrong choice of sign for y could go
  // unseen.
  bool odd_y_seen = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Point> checked;
    ASSERT_EQ(check_artifact(c.kind, c.text.c_str(), c.n, &checked).status, ECTALLY_OK);
    std::vector<Point> read;
    ASSERT_EQ(proof::read_point_text(curve, c.text, c.pairs, c.trailing_space, read), "");
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of one.
    ASSERT_EQ(checked.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_TRUE(curve.equal(checked[i], read[i])) << "point " << i;
      // Point i takes tokens 2i and 2i + 1, the second being its parity.
      odd_y_seen = odd_y_seen || testing::split_on_space(c.text)[2 * i + 1] == "1";
    }
  }
  EXPECT_TRUE(odd_y_seen);
}

// Pairs are decompressed a few at a time; the problem named is still the first in token order,
// whether it lies in the same few pairs as a point off the curve or in later ones.
TEST_F(ArtifactCheck, APointTextNamesItsFirstFaultyToken) {
  const std::string ballot = election.ballot(2, 3);  // six pairs
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> changes;  // token from 0, new text
    std::string problem;
  };
  const std::string off_curve = "no curve point has this x coordinate";
  const std::string parity = "a parity other than \"0\" or \"1\"";
  // The changes count tokens from 0 and the problems from 1, so a change at 2 is reported as token
  // 3. Tokens 6 and 8 begin the fourth and fifth pairs, on either side of the border between the
  // first few and the later ones.
  const Case cases[] = {
      {"off the curve, then a bad parity",
       {{2, "AAAB"}, {5, "2"}},
       "token 3 (\"AAAB\"): " + off_curve},
      {"a bad parity, then off the curve", {{1, "2"}, {2, "AAAB"}}, "token 2 (\"2\"): " + parity},
      {"off the curve in the last pair of the first few",
       {{6, "AAAB"}, {8, "AAAB"}},
       "token 7 (\"AAAB\"): " + off_curve},
      {"off the curve in a later pair", {{10, "AAAB"}}, "token 11 (\"AAAB\"): " + off_curve},
      {"off the curve, then a bad parity, both later",
       {{8, "AAAB"}, {11, "2"}},
       "token 9 (\"AAAB\"): " + off_curve},
      {"a bad parity after good pairs", {{11, "2"}}, "token 12 (\"2\"): " + parity},
  };
  Curve curve;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = ballot;
    // Each change keeps the number of tokens, so the positions of the changes after it still hold.
    for (const auto& [token, with] : c.changes) text = replaced(text, token, with);
    std::vector<Point> read;
    // The whole message is compared, so a later fault named instead of the first, or as well,
    // fails.
    EXPECT_EQ(proof::read_point_text(curve, text, 6, false, read), c.problem);
  }
  // The unchanged ballot must still read, which shows that the problems above came from the
  // changes.
  std::vector<Point> read;
  ASSERT_EQ(proof::read_point_text(curve, ballot, 6, false, read), "");
  EXPECT_EQ(read.size(), 6u);
}

}  // namespace
}  // namespace ectally
