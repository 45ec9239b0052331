#include "group/token_reader.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::pair_text;
using testing::Tokens;

class TokenReaderTest : public ::testing::Test {
 protected:
  Curve curve;
  PointTokenReader reader{curve};
  Point point;

  std::string read(TokenStream& in) {
    reader.read_point(in, point);
    return pair_text(curve, point);
  }
};

TEST_F(TokenReaderTest, ParityTokenWithTrailingLettersLeavesThemAsTheNextToken) {
  Tokens in("AAA0 1abc");
  EXPECT_EQ(read(in), "AAA0 1");
  EXPECT_TRUE(reader.next_token(in));  // "abc"
  EXPECT_FALSE(reader.next_token(in));
}

TEST_F(TokenReaderTest, ParityThatIsNoNumberReadsAsZeroAndFailsTheStream) {
  Tokens in("AAA0 x AAAC 1");
  EXPECT_EQ(read(in), "AAA0 0");
  // The stream has failed: the next pair is not read, token and parity stay as they were.
  EXPECT_EQ(read(in), "AAA0 0");
  EXPECT_FALSE(reader.next_token(in));
}

TEST_F(TokenReaderTest, ParityOutsideTheIntRangeTakesTheOtherRootAndFailsTheStream) {
  Tokens in("AAAC 99999999999 AAA0 0");
  // The value clamps to INT_MAX, neither 0 nor 1: y = p - s, for x = 2 the odd root.
  EXPECT_EQ(read(in), "AAAC 1");
  EXPECT_FALSE(reader.next_token(in));
}

TEST_F(TokenReaderTest, ParityTableOfDecimalForms) {
  struct Case {
    const char* text;
    const char* pair;
  };
  // For x = 2 the principal root s is even, so a parity other than 0 or 1 gives p - s, odd.
  const Case cases[] = {
      {"AAAC 0", "AAAC 0"},  {"AAAC 1", "AAAC 1"},   {"AAAC +1", "AAAC 1"}, {"AAAC 2", "AAAC 1"},
      {"AAAC -1", "AAAC 1"}, {"AAAC 007", "AAAC 1"}, {"AAAC -", "AAAC 0"},  {"AAAC 0x1", "AAAC 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tokens in(c.text);
    EXPECT_EQ(read(in), c.pair);
  }
}

TEST_F(TokenReaderTest, ReadsPastTheEndKeepTheLastTokenAndParityAcrossStreams) {
  Tokens first("AAA0 1");
  Tokens empty("   \n\t");
  EXPECT_EQ(read(first), "AAA0 1");
  EXPECT_EQ(read(empty), "AAA0 1");
  Tokens token_only("AAAC");
  EXPECT_EQ(read(token_only), pair_text(curve, testing::point_from(curve, "AAAC 1")));
}

TEST_F(TokenReaderTest, PendingPairsGiveThePointsOfReadingEachPairInTurn) {
  // Points, an x naming no point, parities of every kind and reads past the end, in groups
  // that do and do not fill the square roots' four lanes.
  const char* texts[] = {
      "AAA0 1 AAAB 0 AAAC 1 AAAC 0 AAA0 0 AAAC 7 AAA0 1",
      "AAAC 1 AAAB 1",
      "AAAB 0 AAAB 1 AAA0 1",
      "AAAC 0",
      "AAA0 x AAAC 1",
  };
  for (const char* text : texts) {
    for (std::size_t count : {1u, 2u, 3u, 5u, 9u}) {
      SCOPED_TRACE(std::string(text) + ", " + std::to_string(count) + " pairs");
      PointTokenReader plain(curve);
      Point point_read;
      auto read_plain = [&](TokenStream& in) {
        plain.read_point(in, point_read);
        return pair_text(curve, point_read);
      };
      Tokens one(text);
      std::vector<std::string> expected;
      for (std::size_t i = 0; i < count; ++i) expected.push_back(read_plain(one));
      Curve other_curve;
      PointTokenReader other(other_curve);
      Tokens pending_text(text);
      std::vector<PointTokenReader::PendingPair> pairs(count);
      std::vector<Point> points(count);
      for (auto& pair : pairs) other.read_pending(pending_text, pair);
      other.decompress_pending(pairs.data(), count, points.data());
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(pair_text(curve, points[i]), expected[i]);
      // The reader goes on from the last pair: a read past the end repeats it.
      Point after;
      other.read_point(pending_text, after);
      EXPECT_EQ(pair_text(curve, after), read_plain(one));
    }
  }
}

TEST_F(TokenReaderTest, WhiteSpaceIsTheSixClassicCharactersOnly) {
  Tokens in(" \t\n\v\f\rAAA0\v1 \xc2\xa0");
  EXPECT_EQ(read(in), "AAA0 1");
  EXPECT_TRUE(reader.next_token(in));  // the non-breaking space's bytes are a token
}

TEST_F(TokenReaderTest, PointAtInfinityTextReadsAsTheXValue52) {
  // " 0" has an empty x token: the reader takes "0" as x and the next token as the parity.
  Tokens in(" 0 1");
  EXPECT_EQ(read(in), "AAA0 1");
}

}  // namespace
}  // namespace ectally
