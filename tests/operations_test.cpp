// The artifacts of param, keygen, combpk, enc, addec and dec: their exact shapes, and their
// algebra checked against computations made here with the group layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/election_fixture.h"
#include "tests/reference/bn_scalars.h"

namespace ectally {
namespace {

using testing::Election;
using testing::pair_at;
using testing::pair_text;
using testing::point_from;
using testing::split_on_space;
using testing::take;

// The cast turns std::count's signed result into an unsigned one, so comparisons with literals
// such as 3u don't mix signs.
std::size_t count_of(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// Each test gets its own fixture and so its own curve. The helpers return new points and numbers,
// so a test can nest them and compare the outcome as text.
class Operations : public ::testing::Test {
 protected:
  Curve curve;

  // The product comes from the reference multiplication, not from Curve::multiply, so the tests
  // don't check that method against itself.
  Point times(const Point& point, const BIGNUM* k) {
    Point product;
    reference::multiply(curve, product, point, k);
    return product;
  }
  Point sum(const Point& a, const Point& b) {
    Point result;
    curve.add(result, a, b);
    return result;
  }
  // Curve::negate works in place. Taking the point by value leaves the caller's point as it was.
  Point negated(Point point) {
    curve.negate(point);
    return point;
  }
  // The caller owns the number. When only .get() is passed on, the temporary lives until the end
  // of the full expression, long enough for the call that uses it.
  BnPtr scalar(const std::string& radix64_text) {
    BnPtr value(BN_new());
    read_radix64(radix64_text, value.get());
    return value;
  }
  std::string text(const Point& point) { return pair_text(curve, point); }
};

TEST_F(Operations, ParamWritesTwoDistinctEvenPointsForAnySeedInput) {
  std::string previous;
  // The seeds include zero, a negative value and both ends of the int32_t range, where negating or
  // widening a seed could go wrong.
  for (int32_t seed : {0, -1, INT32_MIN, INT32_MAX, 7}) {
    SCOPED_TRACE(seed);
    const std::string params = take(param(seed));
    const auto tokens = split_on_space(params);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(count_of(params, ' '), 3u);
    EXPECT_EQ(count_of(params, '\n'), 0u);
    // Both parities must be 0, which makes the two points even. Comparing the x tokens is then
    // enough to tell the points apart.
    EXPECT_EQ(tokens[1], "0");
    EXPECT_EQ(tokens[3], "0");
    EXPECT_FALSE(tokens[0].empty());
    EXPECT_NE(tokens[0], tokens[2]);
    // Each pair names a curve point, written back as the same pair.
    EXPECT_EQ(text(point_from(curve, pair_at(params, 0))), pair_at(params, 0));
    EXPECT_EQ(text(point_from(curve, pair_at(params, 1))), pair_at(params, 1));
    // The text is compared with the one from the seed just before. For the first seed that is the
    // empty string, so the check starts to count at the second.
    EXPECT_NE(params, previous);
    previous = params;
  }
}

TEST_F(Operations, KeygenWritesThePublicLineALineFeedAndTheSecretScalar) {
  const std::string params = take(param(3));
  const std::string share = take(keygen(params.c_str()));
  EXPECT_EQ(count_of(share, '\n'), 1u);
  // Three points of two tokens each make six tokens and five spaces. The public line is checked
  // for the same five, so the secret holds none.
  EXPECT_EQ(count_of(share, ' '), 5u);
  const auto [public_line, secret] = testing::split_share(share);
  EXPECT_EQ(count_of(public_line, ' '), 5u);
  ASSERT_EQ(secret.size(), 44u);
  EXPECT_EQ(secret[0], 'A');
  EXPECT_TRUE(secret[1] >= 'I' && secret[1] <= 'P');

  const Point g = point_from(curve, pair_at(params, 0));
  EXPECT_EQ(pair_at(public_line, 0), text(times(g, scalar(secret).get())));
  // A second call with the same parameters must draw a new secret.
  EXPECT_NE(share, take(keygen(params.c_str())));
}

TEST_F(Operations, KeygenWithHEqualToGGivesEqualSecondAndThirdPoints) {
  const std::string g = pair_at(take(param(0)), 0);
  // All three texts make h equal to g: the first states it twice, the second is short and so
  // repeats the pair read last, and the third adds text after the two points that must not matter.
  for (const std::string& params : {g + " " + g, g, g + " " + g + " junk that is never read"}) {
    SCOPED_TRACE(params);
    const std::string public_line = testing::split_share(take(keygen(params.c_str()))).public_line;
    EXPECT_EQ(pair_at(public_line, 1), pair_at(public_line, 2));
  }
}

TEST_F(Operations, CombpkAddsThePublicLinesAndGOnce) {
  const Election election(3);
  const Point g = point_from(curve, pair_at(election.params(), 0));
  // s1 and s2 start at infinity while s3 starts at g. This is how g enters the third sum once,
  // however many trustees there are.
  Point s1, s2, s3 = g;
  BnPtr secret_sum(BN_new());
  BN_zero(secret_sum.get());
  for (const auto& share : election.shares()) {
    s1 = sum(s1, point_from(curve, pair_at(share.public_line, 0)));
    s2 = sum(s2, point_from(curve, pair_at(share.public_line, 1)));
    s3 = sum(s3, point_from(curve, pair_at(share.public_line, 2)));
    // BN_add doesn't reduce, so the sum may pass the group order. The product is still right,
    // because multiples of g repeat with that order.
    BN_add(secret_sum.get(), secret_sum.get(), scalar(share.secret_line).get());
  }
  EXPECT_EQ(election.joint_key(), text(s1) + " " + text(s2) + " " + text(s3));
  // The first joint point must also be g times the sum of the secrets, which ties the public lines
  // to the secret lines.
  EXPECT_EQ(pair_at(election.joint_key(), 0), text(times(g, secret_sum.get())));
}

TEST_F(Operations, CombpkIgnoresOrderWhiteSpaceAndTheRestOfTheParameters) {
  const Election election(2);
  const std::string& a = election.shares()[0].public_line;
  const std::string& b = election.shares()[1].public_line;
  // Parameters cut down to their first pair must give the same key, which shows that h isn't used
  // here.
  const std::string g_only = pair_at(election.params(), 0);
  const std::string expected = election.joint_key();
  // Line ends carry no meaning of their own: two lines joined by a space still read as six points,
  // and leading, repeated or trailing white space adds none.
  for (const std::string& lines : {a + "\n" + b, b + "\n" + a, a + " " + b,
                                   "\n " + a + " \t\t" + b + "\n", a + "\n" + b + "\n"}) {
    SCOPED_TRACE(lines);
    EXPECT_EQ(take(combpk(election.params().c_str(), lines.c_str())), expected);
    EXPECT_EQ(take(combpk(g_only.c_str(), lines.c_str())), expected);
  }
}

TEST_F(Operations, CombpkOfOneLineTwiceAndOfShortInput) {
  const Election election(1);
  const std::string& params = election.params();
  const std::string& line = election.shares()[0].public_line;
  const Point g = point_from(curve, pair_at(params, 0));
  const Point a1 = point_from(curve, pair_at(line, 0));
  const Point a2 = point_from(curve, pair_at(line, 1));
  const Point a3 = point_from(curve, pair_at(line, 2));

  EXPECT_EQ(election.joint_key(), text(a1) + " " + text(a2) + " " + text(sum(a3, g)));
  // A repeated line is counted again, not dropped as a duplicate. The third sum holds A3 twice but
  // g still once.
  EXPECT_EQ(take(combpk(params.c_str(), (line + "\n" + line).c_str())),
            text(sum(a1, a1)) + " " + text(sum(a2, a2)) + " " + text(sum(sum(a3, a3), g)));
  // A short text completes its points from the token and parity read last.
  EXPECT_EQ(take(combpk(params.c_str(), " \n")), text(g) + " " + text(g) + " " + text(sum(g, g)));
  const std::string p = pair_at(line, 0);
  // One pair fills all three places of the line, so the third sum is A1 + g.
  EXPECT_EQ(take(combpk(params.c_str(), p.c_str())),
            text(a1) + " " + text(a1) + " " + text(sum(a1, g)));
}

TEST_F(Operations, EncWritesFourTokensPerOptionSeparatedBySingleSpaces) {
  const Election election(1);
  // Zero or negative option counts give an empty text, not an error, and with no options even
  // empty keys are accepted.
  EXPECT_EQ(election.ballot(1, 0), "");
  EXPECT_EQ(election.ballot(1, -4), "");
  EXPECT_EQ(take(enc("", "", 1, 0)), "");
  for (int options : {1, 4, 9}) {
    const std::string ballot = election.ballot(1, options);
    const auto tokens = split_on_space(ballot);
    ASSERT_EQ(tokens.size(), 4u * static_cast<unsigned>(options));
    // Four tokens an option are the x and parity of C1, then of C2. Nine options give 36 tokens
    // and 35 spaces, so none leads or trails.
    EXPECT_EQ(count_of(ballot, ' '), 4u * static_cast<unsigned>(options) - 1);
    EXPECT_EQ(ballot.find_first_of("\n\t"), std::string::npos);
    for (std::size_t i = 0; i < tokens.size(); i += 2) {
      EXPECT_TRUE(!tokens[i].empty() && tokens[i].size() <= 44u);
      EXPECT_TRUE(tokens[i + 1] == "0" || tokens[i + 1] == "1");
    }
  }
  // The same choice encrypted twice must differ, since equal ballots would reveal equal votes.
  EXPECT_NE(election.ballot(2, 3), election.ballot(2, 3));
}

TEST_F(Operations, EncEncryptsOneForTheChoiceAndZeroElsewhere) {
  const Election election(1);
  const Point g = point_from(curve, pair_at(election.params(), 0));
  const BnPtr x = scalar(election.shares()[0].secret_line);
  const int options = 3;
  // Choices outside 1 to 3 are not refused. They match no option, so every option must then
  // decrypt to zero.
  for (int choice : {1, 2, 3, 0, 4, -1, INT32_MAX}) {
    SCOPED_TRACE(choice);
    const std::string ballot = election.ballot(choice, options);
    for (int option = 1; option <= options; ++option) {
      const auto i = static_cast<std::size_t>(option - 1);
      const Point c1 = point_from(curve, pair_at(ballot, 2 * i));
      const Point c2 = point_from(curve, pair_at(ballot, 2 * i + 1));
      // C2 - x*C1 removes the mask and leaves m*g. That is g for m = 1 and infinity for m = 0,
      // written as an empty x, a space and parity 0.
      const Point message = sum(c2, negated(times(c1, x.get())));
      EXPECT_EQ(text(message), option == choice ? text(g) : " 0");
    }
  }
}

TEST_F(Operations, EncWithShortKeysUsesTheLastTokensRead) {
  const Election election(1);
  // An empty joint key reads Y as g: an option that carries nothing has C2 = r*g = C1.
  const std::string ballot = take(enc(election.params().c_str(), "", 2, 2));
  EXPECT_EQ(pair_at(ballot, 0), pair_at(ballot, 1));
  // The second option is the chosen one, so its C2 carries an extra g and can't equal its C1.
  EXPECT_NE(pair_at(ballot, 2), pair_at(ballot, 3));
  // An empty parameter string leaves g at infinity: every C1 is the point at infinity.
  const std::string no_g = take(enc("", election.joint_key().c_str(), 1, 2));
  EXPECT_EQ(no_g.substr(0, 3), " 0 ");
  EXPECT_EQ(pair_at(no_g, 2), " 0");
}

TEST_F(Operations, AddecOfOneBallotIsThatBallot) {
  const Election election(1);
  const std::string ballot = election.ballot(2, 4);
  // Nothing is randomized again and each point has one spelling, so the text must come back byte
  // for byte.
  EXPECT_EQ(take(addec(ballot.c_str(), 4)), ballot);
}

TEST_F(Operations, AddecDependsOnlyOnWhichBallotsAreGiven) {
  const Election election(1);
  const std::string a = election.ballot(1, 3), b = election.ballot(2, 3), c = election.ballot(2, 3);
  const std::string expected = take(addec((a + " " + b + " " + c).c_str(), 3));
  const std::string ab = take(addec((a + " " + b).c_str(), 3));
  // The last text feeds the aggregate of a and b back in as if it were a ballot, so votes can be
  // added up in stages.
  for (const std::string& ballots : {c + " " + a + " " + b, b + "\n" + c + "\t\t" + a + "\n",
                                     "  " + a + "   " + b + " " + c + " \n", ab + " " + c}) {
    EXPECT_EQ(take(addec(ballots.c_str(), 3)), expected);
  }
  // A ballot given twice: every sum is that point doubled.
  const std::string twice = take(addec((a + " " + a).c_str(), 3));
  // Three options of two points each make six points to compare.
  for (std::size_t i = 0; i < 6; ++i) {
    const Point point = point_from(curve, pair_at(a, i));
    EXPECT_EQ(pair_at(twice, i), text(sum(point, point)));
  }
}

TEST_F(Operations, AddecEdgeCounts) {
  // Each point at infinity is written " 0". Joining two of them with a space gives the double
  // space in the middle.
  EXPECT_EQ(take(addec("", 1)), " 0  0");
  EXPECT_EQ(take(addec(" \n\t", 2)), " 0  0  0  0");
  // With no options there is nothing to sum, so the result is empty even though the text holds
  // points.
  EXPECT_EQ(take(addec("AAA0 0 AAA0 1", 0)), "");
  EXPECT_EQ(take(addec("AAA0 0 AAA0 1", -3)), "");
  // A first ballot whose pair names no curve point leaves that sum at infinity.
  EXPECT_EQ(take(addec("AAAB 0 AAA0 1", 1)), " 0 AAA0 1");
}

TEST_F(Operations, DecIsMinusTheSecretTimesEachC1) {
  const Election election(1);
  const std::string& secret = election.shares()[0].secret_line;
  const BnPtr x = scalar(secret);
  const std::string ballot = election.ballot(1, 3);
  const std::string partial = take(dec(secret.c_str(), ballot.c_str()));

  std::string expected;
  for (std::size_t i = 0; i < 3; ++i)
    expected += text(negated(times(point_from(curve, pair_at(ballot, 2 * i)), x.get()))) + " ";
  EXPECT_EQ(partial, expected);
  // Each entry ends with its own space, the last one too: three entries of two tokens make six
  // spaces, not five.
  EXPECT_EQ(count_of(partial, ' '), 6u);
  // No randomness enters, so a repeated call must give the same text.
  EXPECT_EQ(take(dec(secret.c_str(), ballot.c_str())), partial);

  // C2 plays no part; white space around the secret is skipped.
  auto tokens = split_on_space(ballot);
  // Tokens 2 and 3 are the first option's C2, tokens 0 and 1 its C1.
  tokens[2] = "AAAC";
  tokens[3] = "1";
  std::string other_c2;
  for (const auto& token : tokens) other_c2 += token + " ";
  EXPECT_EQ(take(dec(secret.c_str(), other_c2.c_str())), partial);
  EXPECT_EQ(take(dec((" " + secret + "\n").c_str(), ballot.c_str())), partial);
}

TEST_F(Operations, DecEdgeCases) {
  const Election election(1);
  const char* secret = election.shares()[0].secret_line.c_str();
  EXPECT_EQ(take(dec(secret, "")), "");
  EXPECT_EQ(take(dec(secret, " \n ")), "");
  // An odd number of points: the last C1 still gets its entry.
  const std::string ballot = election.ballot(1, 2);
  // The cut text ends after the second option's C1, without its C2. It must still give both
  // entries, trailing space included.
  const std::string cut = pair_at(ballot, 0) + " " + pair_at(ballot, 1) + " " + pair_at(ballot, 2);
  const std::string whole = take(dec(secret, ballot.c_str()));
  EXPECT_EQ(take(dec(secret, cut.c_str())), whole);
  // The empty secret is 0: every D is the point at infinity.
  EXPECT_EQ(take(dec("", ballot.c_str())), " 0  0 ");
  // A C1 that names no curve point gives the point at infinity, in any pair.
  const std::string no_point = "AAAB 0 AAA0 0 " + pair_at(ballot, 0) + " AAA0 0 AAAB 1 AAA0 0";
  const auto entries = split_on_space(take(dec(secret, no_point.c_str())));
  // Three entries make six tokens, and the space after the last adds an empty seventh. An entry at
  // infinity splits into an empty token and "0", so the first entry is tokens 0 and 1 and the
  // third is tokens 4 and 5.
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[0] + " " + entries[1], " 0");
  EXPECT_EQ(entries[4] + " " + entries[5], " 0");
}

}  // namespace
}  // namespace ectally
