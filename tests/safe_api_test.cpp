// The safe calls: the same bytes as their plain twins where those succeed, a status and a
// message where those would end the process, and never a text that cannot be read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ectally_safe.h"
#include "tests/election_fixture.h"
#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using ::testing::HasSubstr;
using testing::take;

// The outcome of one safe call: status, message, and the result text (empty when none).
struct Outcome {
  // Starts as a failure, so an Outcome that was never filled in cannot pass for a success.
  ectally_status status = ECTALLY_E_INTERNAL;
  std::string message;
  std::string text;
  bool has_result = false;
};

// Runs one safe call with a fresh error report and a result pointer that is neither null nor
// readable, checks that the returned status and the one in the report agree, and copies both texts
// into the Outcome. The result is released here with ectally_free, so the tests never own a raw
// pointer.
Outcome outcome(const std::function<ectally_status(char**, ectally_error*)>& call) {
  Outcome out;
  char* result = reinterpret_cast<char*>(1);  // must be overwritten whatever happens
  ectally_error error;
  out.status = call(&result, &error);
  EXPECT_EQ(error.status, out.status);
  out.message = error.message;
  // A pointer that the call left at 1 is not null either: copying from it would read address 1 and
  // crash the test instead of letting it pass.
  if (result != nullptr) {
    out.has_result = true;
    out.text = result;
    ectally_free(result);
  }
  return out;
}

// All tests of the suite share one election, made before the first of them and deleted after the
// last. They reach it through a const reference, so no test can change what the next one sees.
class SafeCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { election_ = new testing::Election(2); }
  static void TearDownTestSuite() { delete election_; }
  static const testing::Election& election() { return *election_; }
  static testing::Election* election_;
};
testing::Election* SafeCalls::election_ = nullptr;

// Hands its text out in pieces of a few bytes.
struct Pieces {
  // The whole text to hand out; it has to stay unchanged while a reader points at this object.
  std::string text;
  // Offset of the next byte to hand out. It only moves forward, so one Pieces serves one pass, and
  // a second call needs a new object.
  std::size_t at = 0;
  // Copies the smallest of the space offered, 7 bytes and what is left. A text of 16 bytes comes
  // as 7, 7 and 2, and then as 0, which tells the caller that the text has ended. The context must
  // be the Pieces itself, since it is cast back without a check.
  static ptrdiff_t read(void* context, char* buffer, size_t size) {
    auto* self = static_cast<Pieces*>(context);
    const std::size_t n = std::min({size, std::size_t{7}, self->text.size() - self->at});
    std::memcpy(buffer, self->text.data() + self->at, n);
    self->at += n;
    return static_cast<ptrdiff_t>(n);
  }
};

TEST_F(SafeCalls, DeterministicCallsMatchTheirPlainTwins) {
  const std::string& params = election().params();
  // Choices 1, 2, 2 and 3 among three options: the votes that the counts "1 2 1" at the end of
  // this test stand for.
  const std::string ballots = election().ballots({1, 2, 2, 3}, 3);
  const std::string aggregate = take(addec(ballots.c_str(), 3));
  const std::string& secret = election().shares()[0].secret_line;
  // Any white space may stand between and around artifacts, and aggregates add up as ballots.
  const std::string well_formed[] = {ballots, election().ballot(2, 3), ballots + "\n\n",
                                     "\t" + ballots, aggregate + "\r\n" + aggregate};
  // The sums differ from one text to the next, the last one being the aggregate added to itself,
  // so each is compared with the plain sum of the same text and not with one fixed value.
  for (const std::string& text : well_formed) {
    SCOPED_TRACE(text.substr(0, 60));
    const auto sum =
        outcome([&](char** r, ectally_error* e) { return ectally_addec(text.c_str(), 3, r, e); });
    EXPECT_EQ(sum.status, ECTALLY_OK) << sum.message;
    EXPECT_EQ(sum.text, take(addec(text.c_str(), 3)));
  }
  const auto partial = outcome([&](char** r, ectally_error* e) {
    return ectally_dec(secret.c_str(), aggregate.c_str(), r, e);
  });
  EXPECT_EQ(partial.status, ECTALLY_OK) << partial.message;
  EXPECT_EQ(partial.text, take(dec(secret.c_str(), aggregate.c_str())));
  // A partial decryption already ends in a space, so the line feed added here puts two white space
  // characters between artifacts, which the safe tally has to accept just as the plain one does.
  std::string partials_by_line;
  for (int t : election().everyone())
    partials_by_line += election().partials(aggregate, {t}) + "\n";
  const auto counts = outcome([&](char** r, ectally_error* e) {
    return ectally_tally(params.c_str(), aggregate.c_str(), partials_by_line.c_str(), 3, r, e);
  });
  EXPECT_EQ(counts.status, ECTALLY_OK) << counts.message;
  EXPECT_EQ(counts.text,
            take(tally(params.c_str(), aggregate.c_str(), partials_by_line.c_str(), 3)));
  // Equality with the plain twin would also hold if both were wrong in the same way; the literal
  // ties the result to the four votes cast.
  EXPECT_EQ(counts.text, "1 2 1");
}

// Past a batch of ballots the checking threads add them up: the sum is the plain one, on any
// number of threads, whole or in pieces, with aggregates among the ballots.
TEST_F(SafeCalls, ManyBallotsOnThreadsGiveThePlainSum) {
  // voter % 3 gives 400 ballots each for the choices 0, 1 and 2, so with two options the choice 0
  // is covered as well.
  std::vector<int> choices;
  for (int voter = 0; voter < 1200; ++voter) choices.push_back(voter % 3);
  std::string ballots = election().ballots(choices, 2);
  // The appended aggregate is the sum of the 1200 ballots before it, so the whole text adds up to
  // twice that sum. It also makes 1201 artifacts, a number that neither 2 nor 7 threads can share
  // evenly.
  ballots += "\n" + take(addec(ballots.c_str(), 2)) + "\n";
  // Computed again after the aggregate was appended, since the expected sum is that of the longer
  // text.
  const std::string plain = take(addec(ballots.c_str(), 2));
  for (const std::uint32_t threads : {0u, 1u, 2u, 7u}) {
    SCOPED_TRACE(threads);
    const auto whole = outcome([&](char** r, ectally_error* e) {
      return ectally_addec_threads(ballots.c_str(), 2, threads, r, e);
    });
    EXPECT_EQ(whole.status, ECTALLY_OK) << whole.message;
    EXPECT_EQ(whole.text, plain);
    // Made anew for each thread count, because the pass before has used its pieces up. It is
    // declared before the reader that points to it and so outlives the call.
    Pieces pieces{ballots};
    const ectally_reader reader{&Pieces::read, &pieces};
    const auto streamed = outcome([&](char** r, ectally_error* e) {
      return ectally_addec_stream_threads(&reader, 2, threads, r, e);
    });
    EXPECT_EQ(streamed.text, plain);
  }
}

// Where the plain twin ends the process, the safe call refuses the text before reading it.
TEST_F(SafeCalls, WhatStopsThePlainTwinIsRefused) {
  const std::string ballots = election().ballots({1, 2, 2, 3}, 3);
  // 100 zero digits and then B, which is 1: the value is tiny, and only the number of digits, 101,
  // is at fault.
  const std::string too_long = std::string(100, 'A') + "B 0";
  // B is the digit 1 with 50 digits after it, so the value is 64^50 = 2^300, in a token of only 52
  // characters. This one fails by its size and not by its length.
  const std::string too_big = "AB" + std::string(50, 'A') + " 0";
  // `report` is what the plain twin prints to stderr before it exits; the safe call's message is
  // checked separately.
  struct Case {
    const char* name;
    std::string text;
    std::string report;
  };
  const Case cases[] = {
      {"foreign character", "AB#C 0 " + ballots, testing::kInputFormatReport},
      {"three pads", "A=== 0", testing::kInputFormatReport},
      {"2^300", too_big, testing::kTooBigReport},
      {"101 digit positions", too_long, testing::kTooLongReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* text = c.text.c_str();
    const auto sum =
        outcome([&](char** r, ectally_error* e) { return ectally_addec(text, 3, r, e); });
    EXPECT_EQ(sum.status, ECTALLY_E_INVALID);
    // One location fits all four cases, as each has its fault in the very first token. Two of the
    // texts differ from a ballot in length as well, "A=== 0" having 2 tokens where three options
    // need 12, yet the token's fault is the one reported.
    EXPECT_THAT(sum.message, HasSubstr("ballots: ballot 1: token 1"));
    EXPECT_FALSE(sum.has_result);
    // EXPECT_EXIT runs the statement in a child process, so the plain twin's exit with code 2 ends
    // that child and not the test run. The call to free matters only if addec returns, in which
    // case the expectation fails.
    EXPECT_EXIT(free(addec(text, 3)), ::testing::ExitedWithCode(2), HasSubstr(c.report));
  }
}

TEST_F(SafeCalls, AWholeElectionGivesTheCountsOfThePlainOne) {
  const std::string& params = election().params();
  // One public line for each share, each closed by a line feed, the form in which combpk gets
  // them.
  std::string lines;
  for (const auto& share : election().shares()) lines += share.public_line + "\n";
  const auto joint = outcome([&](char** r, ectally_error* e) {
    return ectally_combpk(params.c_str(), lines.c_str(), r, e);
  });
  ASSERT_EQ(joint.status, ECTALLY_OK) << joint.message;
  EXPECT_EQ(joint.text, election().joint_key());

  std::string ballots;
  // The ballots made here are not compared with those of the plain enc; what vouches for them is
  // the count at the end, one vote for option 1, one for option 2 and three for option 3.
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
  // The partial decryptions are joined without a separator because each one already ends in a
  // space. Every share of the election contributes, which the counts depend on.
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

  // This new share takes no part in the election above, so there is no value to compare it with,
  // and only the length of its secret line is checked.
  const auto share =
      outcome([&](char** r, ectally_error* e) { return ectally_keygen(params.c_str(), r, e); });
  ASSERT_EQ(share.status, ECTALLY_OK);
  EXPECT_EQ(testing::split_share(share.text).secret_line.size(), 44u);
}

TEST_F(SafeCalls, MessagesNameTheArgumentTheTokenAndTheFault) {
  const std::string ballot = election().ballot(1, 2);
  auto tokens = testing::split_on_space(ballot + " " + ballot + " " + ballot + " " + ballot);
  // With two options a ballot has 8 tokens, so index 16 is the first token of the third ballot.
  // The message counts both from 1 and starts the tokens again in each ballot: ballot 3, token 1.
  tokens[16] = "A#Bc";  // token 17
  std::string ballots;
  // Single spaces throughout, between ballots too, so the changed token is the only fault in the
  // text.
  for (const auto& token : tokens) ballots += (ballots.empty() ? "" : " ") + token;
  const auto bad =
      outcome([&](char** r, ectally_error* e) { return ectally_addec(ballots.c_str(), 2, r, e); });
  EXPECT_EQ(bad.status, ECTALLY_E_INVALID);
  EXPECT_EQ(bad.message,
            "ballots: ballot 3: token 1 (\"A#Bc\"): a character outside the radix-64 alphabet");

  // A token of 201 characters is quoted by its first 24 only, with dots after the closing quote,
  // which keeps the message short however long the input is.
  const auto long_token = outcome([&](char** r, ectally_error* e) {
    return ectally_combpk(election().params().c_str(), (std::string(200, 'A') + "B 0").c_str(), r,
                          e);
  });
  EXPECT_EQ(long_token.status, ECTALLY_E_INVALID);
  EXPECT_THAT(long_token.message,
              HasSubstr("public_lines: public line 1: token 1 (\"AAAAAAAAAAAAAAAAAAAAAAAA\"...)"));

  // A secret line is never shown, not even in part.
  const std::string secret = "AIsecret#" + std::string(35, 'Q');
  // The line has 44 characters, the length of a real secret line, and one that is outside the
  // alphabet.
  const auto bad_secret = outcome([&](char** r, ectally_error* e) {
    return ectally_dec(secret.c_str(), ballot.c_str(), r, e);
  });
  EXPECT_EQ(bad_secret.status, ECTALLY_E_INVALID);
  EXPECT_THAT(bad_secret.message, HasSubstr("secret line:"));
  // The searched piece includes the # because the message itself contains the word "secret".
  // Together with the search for QQQ it covers both the beginning and the tail of the line.
  EXPECT_THAT(bad_secret.message, ::testing::Not(HasSubstr("secret#")));
  EXPECT_THAT(bad_secret.message, ::testing::Not(HasSubstr("QQQ")));
}

// `text` with its token `index` (from 0) replaced by `with`.
std::string replaced_token(const std::string& text, std::size_t index, const std::string& with) {
  // tokens.at throws for an index past the end, so a wrong index in a test fails loudly instead of
  // leaving the text as it was.
  auto tokens = testing::split_on_space(text);
  tokens.at(index) = with;
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) out += (i ? " " : "") + tokens[i];
  return out;
}

// Replaces the separator after token `token` (from 1) of `text` with `with`.
std::string separated(std::string text, std::size_t token, const std::string& with) {
  // After each round `at` is the start of the next token, so the separator sits at at - 1. For "a
  // b c" and token 2 it becomes 2, then 4, and the space at index 3 is replaced. The text must
  // have at least `token` spaces: past the last one, find returns npos, and adding 1 wraps to 0,
  // back to the start.
  std::size_t at = 0;
  for (std::size_t i = 0; i < token; ++i) at = text.find(' ', at) + 1;
  return text.replace(at - 1, 1, with);
}

// Every safe call reads as ectally_check does: a table of texts that the plain calls read
// anyway, each refused, with the argument, the artifact and the token named.
TEST_F(SafeCalls, NonStrictInputsAreRefusedByEverySafeCall) {
  const std::string& params = election().params();
  const std::string& joint = election().joint_key();
  const testing::KeyShare& share = election().shares()[0];
  const std::string ballot = election().ballot(1, 2);
  const std::string aggregate = take(addec(election().ballots({1, 2}, 2).c_str(), 2));
  const std::string partial = election().partials(aggregate, {0});
  const std::string off_curve_x = [&] {
    // The x of a ballot's first point, one up until no point has it.
    Curve curve;
    // About half of all x values belong to a curve point, so 16 candidates all have one only about
    // once in 65536 runs. Only the last digit changes, so the token keeps its length.
    // ectally_check does the choosing: the rest of the ballot is valid, and a refusal is therefore
    // due to the new x.
    for (char last : std::string("BCDEFGHIJKLMNOPQ")) {
      std::string x = testing::split_on_space(ballot)[0];
      x.back() = last;
      if (ectally_check(ECTALLY_BALLOT, (x + ballot.substr(ballot.find(' '))).c_str(), 2,
                        nullptr) == ECTALLY_E_INVALID)
        return x;
    }
    return std::string();
  }();
  // Stops here if every candidate had a point, as the cases below are built from this x.
  ASSERT_FALSE(off_curve_x.empty());
  // Many ballots, one of them late with a tab inside: the threads see it as well.
  std::string many;
  // i counts from 0, so the tab is in ballot 3501, after its third token.
  for (int i = 0; i < 4000; ++i) many += (i == 3500 ? separated(ballot, 3, "\t") : ballot) + "\n";
  // And one before it whose fault only the checking threads see: that one is named.
  const std::string off_curve_ballot = off_curve_x + ballot.substr(ballot.find(' '));
  std::string many_two_faults = many;
  // The 299 ballots before it take ballot.size() characters and a line feed each, so this offset
  // is the start of ballot 300. The replacement is exactly as long as what it replaces, which
  // leaves the later ballots, and the tab in 3501, where they were.
  many_two_faults.replace(299 * (ballot.size() + 1), ballot.size(), off_curve_ballot);
  // `call` gets the result and error pointers from outcome, so the checks of status agreement and
  // of the overwritten result apply to every case as well.
  struct Case {
    const char* name;
    std::function<ectally_status(char**, ectally_error*)> call;
    // A message that ends in an opening parenthesis is also compared as a start, since the quoted
    // token would follow it.
    std::string message;  // the whole message, or its start when it ends in "..."
  };
  using E = ectally_error;
  const std::string share_text = share.public_line + "\n" + share.secret_line;
  const Case cases[] = {
      {"keygen: a tab in params",
       [&](char** r, E* e) { return ectally_keygen(separated(params, 1, "\t").c_str(), r, e); },
       "params: token 1 ("},
      {"keygen_split: params with a line feed after",
       [&](char** r, E* e) {
         // This call has two results. outcome looks after the one passed as r, so the secret is
         // checked here.
         char* secret = nullptr;
         const ectally_status status = ectally_keygen_split((params + "\n").c_str(), r, &secret, e);
         EXPECT_EQ(secret, nullptr);
         return status;
       },
       "params: token 4 (\"0\"): followed by a white space character other than one space"},
      {"combpk: a key share with its secret line",
       [&](char** r, E* e) { return ectally_combpk(params.c_str(), share_text.c_str(), r, e); },
       "public_lines: public line 2: a secret line where a public line belongs (not shown)"},
      {"combpk: no public line",
       [&](char** r, E* e) { return ectally_combpk(params.c_str(), " \n", r, e); },
       "public_lines: no public line"},
      {"combpk: two spaces inside a public line",
       [&](char** r, E* e) {
         // The second space leaves an empty token between the two, and that becomes token 3.
         return ectally_combpk(params.c_str(), separated(share.public_line, 2, "  ").c_str(), r, e);
       },
       "public_lines: public line 1: token 3 (\"\"): empty..."},
      {"enc: a joint key with a line feed after",
       [&](char** r, E* e) {
         // White space after an artifact is charged to the token before it, here the sixth and
         // last of the joint key.
         return ectally_enc(params.c_str(), (joint + "\n").c_str(), 1, 2, r, e);
       },
       "joint key: token 6 ("},
      {"addec: a short last ballot",
       [&](char** r, E* e) {
         // The third ballot has begun but holds 1 of the 4 * 2 = 8 tokens that two options need.
         return ectally_addec((ballot + " " + ballot + " AAA0").c_str(), 2, r, e);
       },
       "ballots: ballot 3: 1 tokens where 8 belong"},
      {"addec: an x of no curve point",
       [&](char** r, E* e) {
         return ectally_addec(
             (ballot + "\n" + off_curve_x + ballot.substr(ballot.find(' '))).c_str(), 2, r, e);
       },
       "ballots: ballot 2: token 1 (\"" + off_curve_x.substr(0, 24) +
           "\"...): no curve point has this x coordinate"},
      {"addec: a parity of 2",
       [&](char** r, E* e) {
         // Index 3 is token 4, the parity of the ballot's second point: the tokens alternate
         // between an x and its parity.
         return ectally_addec(replaced_token(ballot, 3, "2").c_str(), 2, r, e);
       },
       "ballots: ballot 1: token 4 (\"2\"): a parity other than \"0\" or \"1\""},
      {"addec: an extra leading A group",
       [&](char** r, E* e) { return ectally_addec(("AAAA" + ballot).c_str(), 2, r, e); },
       "ballots: ballot 1: token 1 (\"AAAA..."},
      {"addec: no ballot", [&](char** r, E* e) { return ectally_addec("", 2, r, e); },
       "ballots: no ballot"},
      {"addec_threads: a tab in ballot 3501 of 4000",
       [&](char** r, E* e) { return ectally_addec_threads(many.c_str(), 2, 4, r, e); },
       "ballots: ballot 3501: token 3 ("},
      {"addec_threads: an x of no curve point in ballot 300 of 4000, a tab in 3501",
       [&](char** r, E* e) { return ectally_addec_threads(many_two_faults.c_str(), 2, 4, r, e); },
       "ballots: ballot 300: token 1 (\"" + off_curve_x.substr(0, 24) +
           "\"...): no curve point..."},
      {"addec_stream: a line feed inside a ballot",
       [&](char** r, E* e) {
         // The pieces live inside the lambda, so they last until the streaming call has returned.
         Pieces pieces{separated(ballot, 5, "\n")};
         const ectally_reader reader{&Pieces::read, &pieces};
         return ectally_addec_stream(&reader, 2, r, e);
       },
       "ballots: ballot 1: token 5 ("},
      {"addec: an option count of 0",
       [&](char** r, E* e) { return ectally_addec(ballot.c_str(), 0, r, e); },
       "addec: the option count is below 1"},
      {"dec: not a secret",
       [&](char** r, E* e) { return ectally_dec("not a secret", aggregate.c_str(), r, e); },
       "secret line: not a secret line..."},
      {"dec: a secret with a line feed after",
       [&](char** r, E* e) {
         return ectally_dec((share.secret_line + "\n").c_str(), aggregate.c_str(), r, e);
       },
       "secret line: not a secret line..."},
      {"dec: a short aggregate",
       [&](char** r, E* e) {
         // dec is given no option count, so it can only ask for whole options of 4 tokens each: 8
         // tokens and one more make 9, and the next full number is 12.
         return ectally_dec(share.secret_line.c_str(), (aggregate + " AAA0").c_str(), r, e);
       },
       "aggregate: 9 tokens where 12 belong"},
      {"tally: a partial decryption without its last space",
       [&](char** r, E* e) {
         // With two options a partial decryption is two points, or 4 tokens, and its closing space
         // belongs to the form. Without it the last token is the one named.
         return ectally_tally(params.c_str(), aggregate.c_str(),
                              partial.substr(0, partial.size() - 1).c_str(), 2, r, e);
       },
       "partials: partial decryption 1: token 4 ("},
      {"tally: an aggregate of another option count",
       [&](char** r, E* e) {
         // The aggregate has two options, 8 tokens, while the call says three, which need 12.
         return ectally_tally(params.c_str(), aggregate.c_str(), partial.c_str(), 3, r, e);
       },
       "aggregate: 8 tokens where 12 belong"},
      {"tally: a parity with a tail before a C1 that begins with a digit",
       [&](char** r, E* e) {
         // The plain tally passes the tail over as that C1's x and reads the C1's digit as
         // its parity; strict reading names the tail's token whatever comes after it.
         const std::string short_c1 = replaced_token(replaced_token(aggregate, 4, "0AAA"), 5, "0");
         // Index 3 is the parity of option 1's C2, and indexes 4 and 5 are the x and parity of
         // option 2's C1.
         return ectally_tally(params.c_str(), replaced_token(short_c1, 3, "1#").c_str(),
                              partial.c_str(), 2, r, e);
       },
       "aggregate: token 4 (\"1#\"): a parity other than \"0\" or \"1\""},
      {"tally_bounded: params with a parity of 1",
       [&](char** r, E* e) {
         // The other parity gives the negated point, which is on the curve too, so this is refused
         // for its form alone.
         return ectally_tally_bounded(replaced_token(params, 1, "1").c_str(), aggregate.c_str(),
                                      partial.c_str(), 2, 1000, r, e);
       },
       "params: token 2 (\"1\"): a parity other than \"0\", which param writes"},
      {"tally_stream: a tab inside a partial decryption",
       [&](char** r, E* e) {
         // The first copy ends in a space, so the second can follow directly. Being whole, the
         // first is passed over and the fault is reported in partial decryption 2.
         Pieces pieces{partial + separated(partial, 1, "\t")};
         const ectally_reader reader{&Pieces::read, &pieces};
         return ectally_tally_stream(params.c_str(), aggregate.c_str(), &reader, 2, r, e);
       },
       "partials: partial decryption 2: token 1 ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refused = outcome(c.call);
    // An option count out of range is a wrong argument and not a wrong text, so that case has a
    // status of its own; it is recognized by its message.
    const bool argument = c.message.find("option count") != std::string::npos;
    EXPECT_EQ(refused.status, argument ? ECTALLY_E_ARGUMENT : ECTALLY_E_INVALID);
    EXPECT_FALSE(refused.has_result);
    const bool prefix = c.message.size() >= 3 && c.message.substr(c.message.size() - 3) == "...";
    if (prefix || c.message.back() == '(') {
      const std::string start = prefix ? c.message.substr(0, c.message.size() - 3) : c.message;
      EXPECT_EQ(refused.message.substr(0, start.size()), start) << refused.message;
    } else {
      EXPECT_EQ(refused.message, c.message);
    }
    // Checked for every case, not only those of dec: a stretch of 20 characters from inside the
    // secret line must not turn up in any message, even when the line was passed where a public
    // one belongs.
    EXPECT_EQ(refused.message.find(share.secret_line.substr(2, 20)), std::string::npos);
  }
}

TEST_F(SafeCalls, EveryNullArgumentIsAStatusNamingIt) {
  // Stands in for the arguments that are not null. It has 2 tokens where params have 4, so a null
  // status also shows that nulls are looked for before any text is read.
  const char* g = "AAA0 0";
  char* result = nullptr;
  ectally_error error;
  // Returns 0 at once, a text that ends before it begins, so the null aggregate is the only thing
  // to report.
  const ectally_reader empty_reader{[](void*, char*, size_t) -> ptrdiff_t { return 0; }, nullptr};
  // The calls take no parameters here, unlike those given to outcome, because the result pointer
  // is itself one of the arguments to be null.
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
    // Reset before each call, so that a null found afterwards was written by this call and not by
    // the one before.
    result = reinterpret_cast<char*>(1);
    EXPECT_EQ(c.call(), ECTALLY_E_NULL_ARGUMENT);
    EXPECT_EQ(error.status, ECTALLY_E_NULL_ARGUMENT);
    EXPECT_THAT(error.message, HasSubstr(c.argument));
    // The "result" cases pass null instead of &result, and ectally_check has no result to give, so
    // in these the pointer rightly keeps its value. All other calls must set it to null although
    // they fail.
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
  // The largest int as the option count: at 4 tokens an option the ballot would have some 8.6
  // billion tokens.
  const auto huge = outcome([&](char** r, ectally_error* e) {
    return ectally_enc(election().params().c_str(), election().joint_key().c_str(), 1, 2147483647,
                       r, e);
  });
  EXPECT_EQ(huge.status, ECTALLY_E_OUT_OF_MEMORY);
  EXPECT_FALSE(huge.has_result);

  // A negative return means that reading failed, while 0 means the end of the text. Were the two
  // confused, a broken source would look like a complete, shorter list of ballots.
  const ectally_reader failing{[](void*, char*, size_t) -> ptrdiff_t { return -1; }, nullptr};
  const auto unread =
      outcome([&](char** r, ectally_error* e) { return ectally_addec_stream(&failing, 2, r, e); });
  EXPECT_EQ(unread.status, ECTALLY_E_READ);
  EXPECT_THAT(unread.message, HasSubstr("ballots"));
  EXPECT_FALSE(unread.has_result);
}

TEST_F(SafeCalls, StreamedTextsGiveTheResultOfTheWholeText) {
  const std::string ballots = election().ballots({2, 2, 1}, 2) + "\n";
  // An x is longer than 7 characters, so the pieces break inside tokens, and the reader's side has
  // to join them again.
  Pieces ballot_pieces{ballots};
  const ectally_reader ballot_reader{&Pieces::read, &ballot_pieces};
  const auto streamed = outcome(
      [&](char** r, ectally_error* e) { return ectally_addec_stream(&ballot_reader, 2, r, e); });
  EXPECT_EQ(streamed.status, ECTALLY_OK);
  EXPECT_EQ(streamed.text, take(addec(ballots.c_str(), 2)));

  const std::string aggregate = take(addec(election().ballots({2, 2, 1}, 2).c_str(), 2));
  // The partial decryptions of all trustees, since the counts below come out only with the full
  // set.
  Pieces partial_pieces{election().partials(aggregate, election().everyone())};
  const ectally_reader partial_reader{&Pieces::read, &partial_pieces};
  const auto counts = outcome([&](char** r, ectally_error* e) {
    return ectally_tally_stream(election().params().c_str(), aggregate.c_str(), &partial_reader, 2,
                                r, e);
  });
  EXPECT_EQ(counts.status, ECTALLY_OK);
  // The votes were 2, 2 and 1: one for the first option, two for the second.
  EXPECT_EQ(counts.text, "1 2");
}

TEST_F(SafeCalls, AResultWithThePointAtInfinityIsRefusedNamingIt) {
  // A ballot added to its own negation (every parity flipped) sums to infinity everywhere.
  const std::string ballot = election().ballot(1, 2);
  auto tokens = testing::split_on_space(ballot);
  // The odd indexes are the parities. Flipping one turns a point into its negative, with the same
  // x.
  for (std::size_t i = 1; i < tokens.size(); i += 2) tokens[i] = tokens[i] == "0" ? "1" : "0";
  std::string negated;
  for (const auto& token : tokens) negated += (negated.empty() ? "" : " ") + token;
  const std::string both = ballot + " " + negated;
  const auto sum =
      outcome([&](char** r, ectally_error* e) { return ectally_addec(both.c_str(), 2, r, e); });
  EXPECT_EQ(sum.status, ECTALLY_E_INFINITY);
  // All four sums are at infinity, and the message names the first of them.
  EXPECT_THAT(sum.message, HasSubstr("option 1 C1"));
  EXPECT_FALSE(sum.has_result);
  // A point at infinity is written as an empty x and the parity 0, so the four points become empty
  // tokens and zeros joined by single spaces.
  EXPECT_EQ(take(addec(both.c_str(), 2)), " 0  0  0  0");  // the plain twin still writes it

  // Only the last point at infinity: the other points of the negation are left as they were.
  std::vector<std::string> last_only = testing::split_on_space(ballot);
  // Index 7 is the parity of option 2's C2. The other three points are added to themselves, and
  // doubling a point of odd prime order never gives infinity, so only the last sum does.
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
  // The partials of one trustee alone do not remove the whole mask from the sums, so what remains
  // is no small multiple of the generator and the search for a count runs to its bound.
  const std::string one_trustee = election().partials(aggregate, {0});
  const auto counts = outcome([&](char** r, ectally_error* e) {
    return ectally_tally(election().params().c_str(), aggregate.c_str(), one_trustee.c_str(), 2, r,
                         e);
  });
  EXPECT_EQ(counts.status, ECTALLY_E_COUNT_NOT_FOUND);
  // Unlike the other failures tested here, this one hands out a text. A caller therefore has to
  // look at the status, since a result that is not null does not mean that the counts were found.
  EXPECT_TRUE(counts.has_result);
  // The bound itself, 100000, stands in the place of each count that was not found.
  EXPECT_EQ(counts.text, "100000 100000");
  EXPECT_THAT(counts.message, HasSubstr("1, 2"));
}

TEST(SafeCallsVersion, TheLoadedVersionIsTheHeaders) {
  // Compares the string inside the library that is running with the one in the header that the
  // test was built with, so a mismatched pair fails here.
  EXPECT_STREQ(ectally_version(), ECTALLY_VERSION_STRING);
  EXPECT_STREQ(ectally_status_text(ECTALLY_E_INPUT_FORMAT), "input format error");
}

// ectally never loads the system's OpenSSL configuration: a configuration whose loading fails
// (a provider that is not there, with its diagnostics on) and that includes a second file
// changes nothing it does, the threshold election's HKDF and AES-GCM included.
TEST(OpenSslConfiguration, IsNeverLoaded) {
  testing::TempFolder folder;
  testing::write_file(folder.path() + "/included.cnf", "[included_section]\nnote = included\n");
  // Were this file loaded, activating the absent provider would fail, and config_diagnostics makes
  // OpenSSL report such a failure instead of ignoring it.
  testing::write_file(folder.path() + "/openssl.cnf",
                      "openssl_conf = openssl_init\nconfig_diagnostics = 1\n.include " +
                          folder.path() +
                          "/included.cnf\n[openssl_init]\nproviders = provider_section\n"
                          "[provider_section]\nabsent = absent_section\n"
                          "[absent_section]\nactivate = 1\n");
  testing::RunOptions configured;
  // OPENSSL_CONF is the variable that tells OpenSSL which configuration file to use. It is set
  // only for the configured runs, so the plain ones serve as the comparison.
  configured.environment = {"OPENSSL_CONF=" + folder.path() + "/openssl.cnf"};
  const std::string records = ECTALLY_SOURCE_DIR "/tests/fault/";
  const std::vector<std::vector<std::string>> commands = {
      {"param", "5"},
      {"verify", records + "record-v2"},
      {"verify", records + "record-threshold"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    const auto plain = testing::run_cli(command);
    const auto got = testing::run_cli(command, configured);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    // For param, a zero status and an empty stderr are enough; the output is compared only for
    // verify.
    if (command[0] == "verify") {
      EXPECT_EQ(got.out, plain.out);
    }
  }
}

}  // namespace
}  // namespace ectally
