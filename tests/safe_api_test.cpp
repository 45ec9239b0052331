// The safe calls: the same bytes as their plain twins where those succeed, a status and a
// message where those would end the process, and never a text that cannot be read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ectally_safe.h"
#include "tests/election_fixture.h"

namespace ectally {
namespace {

using ::testing::HasSubstr;
using testing::take;

// The outcome of one safe call: status, message, and the result text (empty when none).
struct Outcome {
  ectally_status status = ECTALLY_E_INTERNAL;
  std::string message;
  std::string text;
  bool has_result = false;
};

Outcome outcome(const std::function<ectally_status(char**, ectally_error*)>& call) {
  Outcome out;
  char* result = reinterpret_cast<char*>(1);  // must be overwritten whatever happens
  ectally_error error;
  out.status = call(&result, &error);
  EXPECT_EQ(error.status, out.status);
  out.message = error.message;
  if (result != nullptr) {
    out.has_result = true;
    out.text = result;
    ectally_free(result);
  }
  return out;
}

class SafeCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { election_ = new testing::Election(2); }
  static void TearDownTestSuite() { delete election_; }
  static const testing::Election& election() { return *election_; }
  static testing::Election* election_;
};
testing::Election* SafeCalls::election_ = nullptr;

// A text argument pair for the deterministic calls, with the report the plain twin stops on
// when it does not succeed.
struct TwinCase {
  const char* name;
  std::string first;
  std::string second;
  ectally_status status;
  std::string report;  // of the plain twin, when status is not ECTALLY_OK
};

TEST_F(SafeCalls, DeterministicCallsMatchTheirPlainTwins) {
  const std::string& params = election().params();
  const std::string ballots = election().ballots({1, 2, 2, 3}, 3);
  const std::string aggregate = take(addec(ballots.c_str(), 3));
  const std::string& secret = election().shares()[0].secret_line;
  const std::string too_long = std::string(100, 'A') + "B 0";
  const std::string too_big = "AB" + std::string(50, 'A') + " 0";
  const TwinCase cases[] = {
      {"well-formed", ballots, "", ECTALLY_OK, ""},
      {"one ballot", election().ballot(2, 3), "", ECTALLY_OK, ""},
      {"white space between", ballots + "\n\n", "", ECTALLY_OK, ""},
      {"short last ballot", ballots + " AAA0 0", "", ECTALLY_OK, ""},
      {"foreign character", "AB#C 0 " + ballots, "", ECTALLY_E_INPUT_FORMAT,
       testing::kInputFormatReport},
      {"three pads", "A=== 0", "", ECTALLY_E_INPUT_FORMAT, testing::kInputFormatReport},
      {"2^300", too_big, "", ECTALLY_E_NUMBER_TOO_BIG, testing::kTooBigReport},
      {"101 digit positions", too_long, "", ECTALLY_E_TOO_MANY_DIGITS, testing::kTooLongReport},
  };
  for (const TwinCase& c : cases) {
    SCOPED_TRACE(c.name);
    const char* text = c.first.c_str();
    const auto addec_outcome =
        outcome([&](char** r, ectally_error* e) { return ectally_addec(text, 3, r, e); });
    const auto dec_outcome = outcome(
        [&](char** r, ectally_error* e) { return ectally_dec(secret.c_str(), text, r, e); });
    const auto tally_outcome = outcome([&](char** r, ectally_error* e) {
      return ectally_tally(params.c_str(), aggregate.c_str(), text, 3, r, e);
    });
    EXPECT_EQ(addec_outcome.status, c.status);
    EXPECT_EQ(dec_outcome.status, c.status);
    if (c.status == ECTALLY_OK) {
      EXPECT_EQ(addec_outcome.text, take(addec(text, 3)));
      EXPECT_EQ(dec_outcome.text, take(dec(secret.c_str(), text)));
      // The ballots read as partial decryptions match nothing: the counts are still those of
      // the plain tally.
      EXPECT_EQ(tally_outcome.status, ECTALLY_E_COUNT_NOT_FOUND);
      EXPECT_EQ(tally_outcome.text, take(tally(params.c_str(), aggregate.c_str(), text, 3)));
    } else {
      EXPECT_FALSE(addec_outcome.has_result);
      EXPECT_EQ(tally_outcome.status, c.status);
      EXPECT_FALSE(tally_outcome.has_result);
      EXPECT_EXIT(free(addec(text, 3)), ::testing::ExitedWithCode(2), HasSubstr(c.report));
    }
  }
}

TEST_F(SafeCalls, AWholeElectionGivesTheCountsOfThePlainOne) {
  const std::string& params = election().params();
  std::string lines;
  for (const auto& share : election().shares()) lines += share.public_line + "\n";
  const auto joint = outcome([&](char** r, ectally_error* e) {
    return ectally_combpk(params.c_str(), lines.c_str(), r, e);
  });
  ASSERT_EQ(joint.status, ECTALLY_OK) << joint.message;
  EXPECT_EQ(joint.text, election().joint_key());

  std::string ballots;
  for (int choice : {1, 3, 3, 2, 3}) {
    const auto ballot = outcome([&](char** r, ectally_error* e) {
      return ectally_enc(params.c_str(), joint.text.c_str(), choice, 3, r, e);
    });
    ASSERT_EQ(ballot.status, ECTALLY_OK) << ballot.message;
    ballots += ballot.text + "\n";
  }
  const auto aggregate =
      outcome([&](char** r, ectally_error* e) { return ectally_addec(ballots.c_str(), 3, r, e); });
  ASSERT_EQ(aggregate.status, ECTALLY_OK);
  std::string partials;
  for (const auto& share : election().shares()) {
    const auto partial = outcome([&](char** r, ectally_error* e) {
      return ectally_dec(share.secret_line.c_str(), aggregate.text.c_str(), r, e);
    });
    ASSERT_EQ(partial.status, ECTALLY_OK);
    partials += partial.text;
  }
  const auto counts = outcome([&](char** r, ectally_error* e) {
    return ectally_tally(params.c_str(), aggregate.text.c_str(), partials.c_str(), 3, r, e);
  });
  EXPECT_EQ(counts.status, ECTALLY_OK);
  EXPECT_EQ(counts.text, "1 1 3");

  const auto share =
      outcome([&](char** r, ectally_error* e) { return ectally_keygen(params.c_str(), r, e); });
  ASSERT_EQ(share.status, ECTALLY_OK);
  EXPECT_EQ(testing::split_share(share.text).secret_line.size(), 44u);
}

TEST_F(SafeCalls, MessagesNameTheArgumentTheTokenAndTheFault) {
  const std::string ballot = election().ballot(1, 2);
  auto tokens = testing::split_on_space(ballot + " " + ballot + " " + ballot + " " + ballot);
  tokens[16] = "A#Bc";  // token 17
  std::string ballots;
  for (const auto& token : tokens) ballots += (ballots.empty() ? "" : " ") + token;
  const auto bad =
      outcome([&](char** r, ectally_error* e) { return ectally_addec(ballots.c_str(), 2, r, e); });
  EXPECT_EQ(bad.status, ECTALLY_E_INPUT_FORMAT);
  EXPECT_THAT(bad.message, HasSubstr("ballots: token 17 (\"A#Bc\"): '#' is not a radix-64 digit"));

  const auto long_token = outcome([&](char** r, ectally_error* e) {
    return ectally_combpk("AAA0 0", (std::string(200, 'A') + "B 0").c_str(), r, e);
  });
  EXPECT_EQ(long_token.status, ECTALLY_E_TOO_MANY_DIGITS);
  EXPECT_THAT(long_token.message,
              HasSubstr("public_lines: token 1 (\"AAAAAAAAAAAAAAAAAAAAAAAA\"...)"));

  // A secret line is never shown, not even in part.
  const std::string secret = "AIsecret#" + std::string(35, 'Q');
  const auto bad_secret = outcome([&](char** r, ectally_error* e) {
    return ectally_dec(secret.c_str(), ballot.c_str(), r, e);
  });
  EXPECT_EQ(bad_secret.status, ECTALLY_E_INPUT_FORMAT);
  EXPECT_THAT(bad_secret.message, HasSubstr("secret:"));
  EXPECT_THAT(bad_secret.message, ::testing::Not(HasSubstr("secret#")));
  EXPECT_THAT(bad_secret.message, ::testing::Not(HasSubstr("QQQ")));
}

TEST_F(SafeCalls, EveryNullArgumentIsAStatusNamingIt) {
  const char* g = "AAA0 0";
  char* result = nullptr;
  ectally_error error;
  const ectally_reader empty_reader{[](void*, char*, size_t) -> ptrdiff_t { return 0; }, nullptr};
  struct Case {
    const char* argument;
    std::function<ectally_status()> call;
  };
  const Case cases[] = {
      {"params", [&] { return ectally_keygen(nullptr, &result, &error); }},
      {"result", [&] { return ectally_keygen(g, nullptr, &error); }},
      {"result", [&] { return ectally_param(1, nullptr, &error); }},
      {"public_lines", [&] { return ectally_combpk(g, nullptr, &result, &error); }},
      {"joint_key", [&] { return ectally_enc(g, nullptr, 1, 2, &result, &error); }},
      {"ballots", [&] { return ectally_addec(nullptr, 2, &result, &error); }},
      {"ballots", [&] { return ectally_addec_stream(nullptr, 2, &result, &error); }},
      {"secret", [&] { return ectally_dec(nullptr, g, &result, &error); }},
      {"aggregate", [&] { return ectally_dec("AAAB", nullptr, &result, &error); }},
      {"partials", [&] { return ectally_tally(g, g, nullptr, 1, &result, &error); }},
      {"partials", [&] { return ectally_tally_stream(g, g, nullptr, 1, &result, &error); }},
      {"aggregate",
       [&] { return ectally_tally_stream(g, nullptr, &empty_reader, 1, &result, &error); }},
      {"text", [&] { return ectally_check(ECTALLY_BALLOT, nullptr, 1, &error); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    result = reinterpret_cast<char*>(1);
    EXPECT_EQ(c.call(), ECTALLY_E_NULL_ARGUMENT);
    EXPECT_EQ(error.status, ECTALLY_E_NULL_ARGUMENT);
    EXPECT_THAT(error.message, HasSubstr(c.argument));
    const bool gives_text =
        std::strcmp(c.argument, "result") != 0 && std::strcmp(c.argument, "text") != 0;
    if (gives_text) {
      EXPECT_EQ(result, nullptr);
    }
  }
  // The error report is optional.
  EXPECT_EQ(ectally_addec(nullptr, 1, &result, nullptr), ECTALLY_E_NULL_ARGUMENT);
}

TEST_F(SafeCalls, ResourceFaultsAreStatusesNotTheEndOfTheHost) {
  const auto huge = outcome([&](char** r, ectally_error* e) {
    return ectally_enc("AAA0 0", "AAA0 0", 1, 2147483647, r, e);
  });
  EXPECT_EQ(huge.status, ECTALLY_E_OUT_OF_MEMORY);
  EXPECT_FALSE(huge.has_result);

  const ectally_reader failing{[](void*, char*, size_t) -> ptrdiff_t { return -1; }, nullptr};
  const auto unread =
      outcome([&](char** r, ectally_error* e) { return ectally_addec_stream(&failing, 2, r, e); });
  EXPECT_EQ(unread.status, ECTALLY_E_READ);
  EXPECT_THAT(unread.message, HasSubstr("ballots"));
  EXPECT_FALSE(unread.has_result);
}

// Hands its text out in pieces of a few bytes.
struct Pieces {
  std::string text;
  std::size_t at = 0;
  static ptrdiff_t read(void* context, char* buffer, size_t size) {
    auto* self = static_cast<Pieces*>(context);
    const std::size_t n = std::min({size, std::size_t{7}, self->text.size() - self->at});
    std::memcpy(buffer, self->text.data() + self->at, n);
    self->at += n;
    return static_cast<ptrdiff_t>(n);
  }
};

TEST_F(SafeCalls, StreamedTextsGiveTheResultOfTheWholeText) {
  const std::string ballots = election().ballots({2, 2, 1}, 2) + " AAA0";  // ends mid-ballot
  Pieces ballot_pieces{ballots};
  const ectally_reader ballot_reader{&Pieces::read, &ballot_pieces};
  const auto streamed = outcome(
      [&](char** r, ectally_error* e) { return ectally_addec_stream(&ballot_reader, 2, r, e); });
  EXPECT_EQ(streamed.status, ECTALLY_OK);
  EXPECT_EQ(streamed.text, take(addec(ballots.c_str(), 2)));

  const std::string aggregate = take(addec(election().ballots({2, 2, 1}, 2).c_str(), 2));
  Pieces partial_pieces{election().partials(aggregate, election().everyone())};
  const ectally_reader partial_reader{&Pieces::read, &partial_pieces};
  const auto counts = outcome([&](char** r, ectally_error* e) {
    return ectally_tally_stream(election().params().c_str(), aggregate.c_str(), &partial_reader, 2,
                                r, e);
  });
  EXPECT_EQ(counts.status, ECTALLY_OK);
  EXPECT_EQ(counts.text, "1 2");
}

TEST_F(SafeCalls, AResultWithThePointAtInfinityIsRefusedNamingIt) {
  // A ballot added to its own negation (every parity flipped) sums to infinity everywhere.
  const std::string ballot = election().ballot(1, 2);
  auto tokens = testing::split_on_space(ballot);
  for (std::size_t i = 1; i < tokens.size(); i += 2) tokens[i] = tokens[i] == "0" ? "1" : "0";
  std::string negated;
  for (const auto& token : tokens) negated += (negated.empty() ? "" : " ") + token;
  const std::string both = ballot + " " + negated;
  const auto sum =
      outcome([&](char** r, ectally_error* e) { return ectally_addec(both.c_str(), 2, r, e); });
  EXPECT_EQ(sum.status, ECTALLY_E_INFINITY);
  EXPECT_THAT(sum.message, HasSubstr("option 1 C1"));
  EXPECT_FALSE(sum.has_result);
  EXPECT_EQ(take(addec(both.c_str(), 2)), " 0  0  0  0");  // the plain twin still writes it

  // Only the last point at infinity: the other points of the negation are left as they were.
  std::vector<std::string> last_only = testing::split_on_space(ballot);
  last_only[7] = tokens[7];
  std::string partly;
  for (const auto& token : last_only) partly += (partly.empty() ? "" : " ") + token;
  const auto partial_sum = outcome([&](char** r, ectally_error* e) {
    return ectally_addec((ballot + " " + partly).c_str(), 2, r, e);
  });
  EXPECT_EQ(partial_sum.status, ECTALLY_E_INFINITY);
  EXPECT_THAT(partial_sum.message, HasSubstr("option 2 C2"));
}

TEST_F(SafeCalls, ACountAtTheSearchBoundIsItsOwnStatusWithTheCounts) {
  const std::string aggregate = take(addec(election().ballots({1, 2}, 2).c_str(), 2));
  const std::string one_trustee = election().partials(aggregate, {0});
  const auto counts = outcome([&](char** r, ectally_error* e) {
    return ectally_tally(election().params().c_str(), aggregate.c_str(), one_trustee.c_str(), 2, r,
                         e);
  });
  EXPECT_EQ(counts.status, ECTALLY_E_COUNT_NOT_FOUND);
  EXPECT_TRUE(counts.has_result);
  EXPECT_EQ(counts.text, "100000 100000");
  EXPECT_THAT(counts.message, HasSubstr("1, 2"));
}

TEST(SafeCallsVersion, TheLoadedVersionIsTheHeaders) {
  EXPECT_STREQ(ectally_version(), ECTALLY_VERSION_STRING);
  EXPECT_STREQ(ectally_status_text(ECTALLY_E_INPUT_FORMAT), "input format error");
}

}  // namespace
}  // namespace ectally
