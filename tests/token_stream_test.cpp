// Token reading: a long token is cut down as it is read, and must still give the value or the
// error that the whole token gives; integers follow the decimal rules of the parity tokens.
#include "group/token_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::Tokens;

// The value of a radix-64 text in hex, or the report of the error it stops with.
std::string outcome_of(std::string_view text) {
  const BnPtr value(BN_new());
  try {
    read_radix64(text, value.get());
  } catch (const LibraryError& error) {
    return error.report();
  }
  return testing::to_hex(value.get());
}

std::string outcome_through_token(const std::string& text) {
  Token token;
  for (char c : text) token.push(c);
  return outcome_of(token.radix64_text());
}

TEST(Token, LongTokensGiveTheValueOrErrorOfTheWholeText) {
  const std::string digits(2000, 'A');
  const std::string cases[] = {
      digits + "B",                       // leading "A" count: too many positions
      std::string(99, 'A') + "B",         // 100 positions: fine
      std::string(100, 'A') + "B",        // 101 positions
      std::string(1000, '='),             // pads alone read as 0
      "B" + std::string(1000, '='),       // a digit left of three pads
      "#" + std::string(600, 'A'),        // the walk stops before the foreign byte
      std::string(600, 'A') + "#",        // it meets the foreign byte first
      std::string(700, '\x01') + "AAAB",  // skipped characters
      std::string(98, 'A') + "AB==" + std::string(800, '\x02'),
      "#" + std::string(99, 'A') + "B==",  // 100 digits, one held back as carry
      "#" + std::string(100, 'A') + "B==",
      std::string(300, 'A') + "=" + std::string(300, 'B') + "==",
      "AB" + std::string(48, 'A'),  // 2^300
      std::string(520, '=') + "A" + std::string(3, '='),
      "=" + std::string(511, 'A') + "==",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40) + "... (" + std::to_string(text.size()) + " bytes)");
    EXPECT_EQ(outcome_through_token(text), outcome_of(text));
  }
}

TEST(Token, RandomLongTokensAgreeWithTheWholeText) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Mostly digits, with pads, skipped and foreign characters sprinkled in at varying rates.
  const std::string pool = "AAAAAAAAB/z9+===\x01\x05#";
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 2500)(random);
    const std::size_t rare_every = std::uniform_int_distribution<std::size_t>(1, 400)(random);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const bool rare = random() % rare_every == 0;
      text += rare ? pool[12 + random() % 7] : pool[random() % 12];
    }
    ASSERT_EQ(outcome_through_token(text), outcome_of(text)) << "token " << text;
  }
}

TEST(TokenStream, IntegersFollowTheDecimalRules) {
  struct Case {
    const char* text;
    int value;
    bool ok;
    const char* next_token;  // what the next token read gives, or null when it fails
  };
  const Case cases[] = {
      {"1", 1, true, nullptr},
      {"  +7 x", 7, true, "x"},
      {"-0012abc", -12, true, "abc"},
      {"2147483647", INT_MAX, true, nullptr},
      {"-2147483648", INT_MIN, true, nullptr},
      {"2147483648", INT_MAX, false, nullptr},
      {"-2147483649", INT_MIN, false, nullptr},
      {"99999999999999999999999999999999", INT_MAX, false, nullptr},
      {"x1", 0, false, nullptr},
      {"- 1", 0, false, nullptr},
      {"+", 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tokens in(c.text);
    int value = 42;
    EXPECT_EQ(in.stream().read_int(value), c.ok);
    EXPECT_EQ(value, c.value);
    Token token;
    EXPECT_EQ(in.stream().read_token(token), c.next_token != nullptr);
    if (c.next_token) {
      EXPECT_EQ(std::string(token.radix64_text()), c.next_token);
    }
  }
}

TEST(TokenStream, AReadThatFindsNothingFailsForGoodAndKeepsTheVariable) {
  Tokens in(" AAAB \n\t");
  Token token;
  int value = 5;
  ASSERT_TRUE(in.stream().read_token(token));
  EXPECT_FALSE(in.stream().read_int(value));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(in.stream().read_token(token));
  EXPECT_EQ(std::string(token.radix64_text()), "AAAB");
  EXPECT_TRUE(in.stream().failed());
}

// A source that hands its text out a byte at a time: tokens and numbers cross every boundary.
class OneByteAtATime final : public ByteSource {
 public:
  explicit OneByteAtATime(std::string text) : text_(std::move(text)) {}
  std::string_view next_piece() override {
    if (at_ == text_.size()) return {};
    return {text_.data() + at_++, 1};
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

TEST(TokenStream, PiecesOfAnySizeReadLikeOneText) {
  const std::string text = " AAA0 1abc\t-17 AB=C\n";
  OneByteAtATime source(text);
  TokenStream in(source);
  Token token;
  int value = 0;
  ASSERT_TRUE(in.read_token(token));
  EXPECT_EQ(std::string(token.radix64_text()), "AAA0");
  ASSERT_TRUE(in.read_int(value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(in.read_token(token));
  EXPECT_EQ(std::string(token.radix64_text()), "abc");
  ASSERT_TRUE(in.read_int(value));
  EXPECT_EQ(value, -17);
  ASSERT_TRUE(in.read_token(token));
  EXPECT_EQ(std::string(token.radix64_text()), "AB=C");
  EXPECT_FALSE(in.read_token(token));
}

}  // namespace
}  // namespace ectally
