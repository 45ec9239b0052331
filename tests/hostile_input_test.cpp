// Hostile input, position by position: every token of every text argument replaced by text a
// voter or trustee could send. Each call must give the defined result or the library error,
// never a crash, a hang or a partial result.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "election/operations.h"
#include "tests/election_fixture.h"

namespace ectally {
namespace {

using testing::split_on_space;
using testing::take;
using testing::Tokens;

enum class Outcome { kResult, kInputFormat, kTooBig, kTooLong };

Outcome outcome_of(const LibraryError& error) {
  const std::string& report = error.report();
  if (report.find("Input format error") != std::string::npos) return Outcome::kInputFormat;
  if (report.find("routine putdig") != std::string::npos) return Outcome::kTooLong;
  return Outcome::kTooBig;
}

struct Variant {
  const char* name;
  std::string text;
  Outcome as_x;  // when it stands where an x token is interpreted
  // Where a parity is read, a text that is no number reads as 0 and fails the stream, so
  // nothing after it is read; only a number with a tail leaves the tail as the next token.
  bool leaves_tail;
};

const std::vector<Variant>& variants() {
  static const std::vector<Variant> all = {
      {"character outside the alphabet", "AB#C", Outcome::kInputFormat, false},
      {"non-ASCII byte", "AAA\xc3\xa9", Outcome::kInputFormat, false},
      {"three pads", "A===", Outcome::kInputFormat, false},
      {"pad inside", "AB=C", Outcome::kResult, false},
      {"101 digit positions", std::string(101, 'A'), Outcome::kTooLong, false},
      {"2^300", "AB" + std::string(50, 'A'), Outcome::kTooBig, false},
      {"x with no curve point", "AAAB", Outcome::kResult, false},
      {"parity 2", "2", Outcome::kResult, false},
      {"parity -1", "-1", Outcome::kInputFormat, false},
      {"parity x", "x", Outcome::kResult, false},
      {"parity out of range", "99999999999", Outcome::kResult, false},
      {"parity with a tail", "1#", Outcome::kInputFormat, true},
  };
  return all;
}

// How a text argument's tokens are read by the operation: as an interpreted x, a parity, or
// not at all (an x passed over, or beyond what is read).
enum class Role { kX, kParity, kIgnored };

struct Argument {
  std::string text;
  std::vector<Role> roles;  // one per token
  // Whether a token after the last one would be read as an interpreted x: the operation
  // reads records until the text ends.
  bool reads_on_as_x = false;
  // Whether a tail that lands in an x that is passed over still reaches an interpreted x: the
  // parity read after it fails the stream, and reads of a fixed count then go on with the
  // token they keep, while a record's tested first read ends the records. Unless the token
  // that parity read meets begins as a number (see reads_as_parity).
  bool ignored_tail_meets_x = false;
};

// Whether a parity read that meets `token` succeeds: a sign at most, then digits whose value
// an int holds. An x written shorter by its zero top bytes may begin with any digit of the
// alphabet, 0 to 9 among them (one drawn x in about 60000): the parity read then takes those
// digits, the stream goes on, and the rest of that x is the next token.
bool reads_as_parity(const std::string& token) {
  std::size_t at = token.empty() || (token[0] != '+' && token[0] != '-') ? 0 : 1;
  long long magnitude = 0;
  const std::size_t first_digit = at;
  for (; at < token.size() && token[at] >= '0' && token[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (token[at] - '0');
    if (magnitude > 1LL << 32) return false;
  }
  if (at == first_digit) return false;
  return token[0] == '-' ? -magnitude >= INT_MIN : magnitude <= INT_MAX;
}

using Call = std::function<Text(const std::vector<std::string>& arguments)>;
using Shape = std::function<bool(const std::string& result)>;

std::string join(const std::vector<std::string>& tokens) {
  std::string text;
  for (const auto& token : tokens) text += (text.empty() ? "" : " ") + token;
  return text;
}

Outcome expected_for(const Variant& variant, Role role, bool tail_read_as_x) {
  if (role == Role::kIgnored) return Outcome::kResult;
  if (role == Role::kX) return variant.as_x;
  return variant.leaves_tail && tail_read_as_x ? Outcome::kInputFormat : Outcome::kResult;
}

class HostileInput : public ::testing::Test {
 protected:
  testing::Election election{2};
  std::string ballot = election.ballot(1, 2);
  std::string aggregate = take(::addec((ballot + " " + election.ballot(2, 2)).c_str(), 2));

  void check(const char* operation, std::vector<Argument> arguments, const Call& call,
             const Shape& shape) {
    for (std::size_t a = 0; a < arguments.size(); ++a) {
      const auto tokens = split_on_space(arguments[a].text);
      ASSERT_EQ(tokens.size(), arguments[a].roles.size()) << operation << " argument " << a;
      for (std::size_t position = 0; position < tokens.size(); ++position) {
        const Role role = arguments[a].roles[position];
        const auto& roles = arguments[a].roles;
        const bool tail_read_as_x =
            position + 1 == roles.size() ? arguments[a].reads_on_as_x
            : roles[position + 1] == Role::kIgnored
                ? arguments[a].ignored_tail_meets_x && !reads_as_parity(tokens[position + 1])
                : roles[position + 1] == Role::kX;
        for (const Variant& variant : variants()) {
          auto changed = tokens;
          changed[position] = variant.text;
          std::vector<std::string> texts;
          for (const auto& argument : arguments) texts.push_back(argument.text);
          texts[a] = join(changed);
          SCOPED_TRACE(std::string(operation) + ", argument " + std::to_string(a) + ", token " +
                       std::to_string(position) + ": " + variant.name);
          run(call, texts, expected_for(variant, role, tail_read_as_x), shape);
        }
      }
      // The last token missing, and empty or white-space-only texts.
      for (const std::string& short_text :
           {join(std::vector<std::string>(tokens.begin(), tokens.end() - 1)), std::string(),
            std::string(" \n\t ")}) {
        std::vector<std::string> texts;
        for (const auto& argument : arguments) texts.push_back(argument.text);
        texts[a] = short_text;
        SCOPED_TRACE(std::string(operation) + ", argument " + std::to_string(a) + " short: \"" +
                     short_text.substr(0, 20) + "\"");
        run(call, texts, Outcome::kResult, shape);
      }
    }
  }

  static void run(const Call& call, const std::vector<std::string>& texts, Outcome expected,
                  const Shape& shape) {
    try {
      const Text result = call(texts);
      EXPECT_EQ(expected, Outcome::kResult) << "gave a result" << [&] {
        std::string all;
        for (const auto& t : texts) all += "\nTEXT " + t;
        return all + "\nRESULT " + result.c_str();
      }();
      EXPECT_TRUE(shape(result.c_str())) << "result \"" << result.c_str() << "\"";
    } catch (const LibraryError& error) {
      EXPECT_EQ(outcome_of(error), expected) << error.report();
    }
  }

  static std::vector<Role> pairs(std::size_t count,
                                 std::vector<Role> per_pair = {Role::kX, Role::kParity}) {
    std::vector<Role> roles;
    for (std::size_t i = 0; i < count; ++i)
      roles.insert(roles.end(), per_pair.begin(), per_pair.end());
    return roles;
  }

  static Shape tokens_exactly(std::size_t count) {
    return [count](const std::string& result) { return split_on_space(result).size() == count; };
  }
};

TEST_F(HostileInput, Keygen) {
  check(
      "keygen", {{election.params(), pairs(2)}},
      [](const auto& t) {
        Tokens params(t[0]);
        return keygen(params);
      },
      [](const std::string& result) {
        const auto line_feed = result.find('\n');
        return line_feed != std::string::npos && result.size() - line_feed - 1 == 44 &&
               split_on_space(result.substr(0, line_feed)).size() == 6;
      });
}

TEST_F(HostileInput, Combpk) {
  std::string lines;
  for (const auto& share : election.shares()) lines += share.public_line + " ";
  lines.pop_back();
  check(
      "combpk",
      {{election.params(), {Role::kX, Role::kParity, Role::kIgnored, Role::kIgnored}},
       {lines, pairs(6), true}},
      [](const auto& t) {
        Tokens params(t[0]), public_lines(t[1]);
        return combpk(params, public_lines);
      },
      tokens_exactly(6));
}

TEST_F(HostileInput, Enc) {
  check(
      "enc",
      {{election.params(), {Role::kX, Role::kParity, Role::kIgnored, Role::kIgnored}},
       {election.joint_key(),
        {Role::kX, Role::kParity, Role::kIgnored, Role::kIgnored, Role::kIgnored, Role::kIgnored}}},
      [](const auto& t) {
        Tokens params(t[0]), key(t[1]);
        return enc(params, key, 1, 3);
      },
      tokens_exactly(12));
}

TEST_F(HostileInput, Addec) {
  check(
      "addec", {{ballot + " " + election.ballot(2, 2), pairs(8), true}},
      [](const auto& t) {
        Tokens ballots(t[0]);
        return addec(ballots, 2);
      },
      tokens_exactly(8));
}

TEST_F(HostileInput, Dec) {
  const std::string secret = election.shares()[0].secret_line;
  // The secret is read whole: only its own variants, and a trailing line feed.
  check(
      "dec",
      {{aggregate, pairs(2, {Role::kX, Role::kParity, Role::kIgnored, Role::kParity}), true}},
      [&secret](const auto& t) {
        Tokens in(t[0]);
        return dec(secret, in);
      },
      [](const std::string& result) {
        return result.empty() || (result.back() == ' ' && split_on_space(result).size() % 2 == 1);
      });
  // The secret is one radix-64 integer read whole: a parity's digits are digits there too.
  for (const Variant& variant : variants()) {
    SCOPED_TRACE(std::string("dec secret: ") + variant.name);
    Tokens in(aggregate);
    run([&](const auto&) { return dec(variant.text, in); }, {}, variant.as_x,
        [](const std::string& result) { return split_on_space(result).size() == 5; });
  }
  Tokens in(aggregate);
  EXPECT_EQ(std::string(dec(secret + "\n", in).c_str()),
            take(::dec(secret.c_str(), aggregate.c_str())));
}

// The aggregate with option 2's C1 replaced by the point of x = 0xd00000, which its writer
// writes "0AAA": a drawn C1 whose x is below 2^240 begins so with one chance in about six.
std::string with_c1_beginning_with_a_digit(const std::string& aggregate) {
  auto tokens = split_on_space(aggregate);
  tokens[4] = "0AAA";
  tokens[5] = "0";
  return join(tokens);
}

TEST_F(HostileInput, Tally) {
  // The drawn aggregate, and one whose C1 of option 2 begins with a digit: a tail "#" left by
  // option 1's parity is then passed over as that C1's x, and the parity read after it takes
  // the C1's digit, so that the rest of it is read as C2's x and the tally gives a result.
  for (const std::string& sums : {aggregate, with_c1_beginning_with_a_digit(aggregate)}) {
    SCOPED_TRACE("aggregate " + sums);
    std::string partials = election.partials(sums, election.everyone());
    partials.pop_back();  // the closing space, so that every token has a role
    check(
        "tally",
        {{election.params(), {Role::kX, Role::kParity, Role::kIgnored, Role::kIgnored}},
         {sums, pairs(2, {Role::kIgnored, Role::kParity, Role::kX, Role::kParity}), false, true},
         {partials, pairs(4), true}},
        [](const auto& t) {
          Tokens params(t[0]), aggregate_in(t[1]), partials_in(t[2]);
          return tally(params, aggregate_in, partials_in, 2);
        },
        tokens_exactly(2));
  }
}

}  // namespace
}  // namespace ectally
