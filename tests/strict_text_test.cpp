// The one strict reader of texts: both framings read the same points and scalars, and the
// search for a secret line among tokens answers as a plain token-by-token reading would.
#include "proof/strict_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "group/point_codec.h"
#include "tests/proof_election.h"
#include "tests/seeded_random.h"

namespace ectally {
namespace {

// A single token of 44 characters with 'A' first and a second letter between 'I' and 'P', so it
// meets the form tested below. The cases spoil one property of it at a time.
constexpr const char* kSecret = "AKuDoY7rNp1v4Mx6VxN8xFeZfU4fPa8GsF9iPg1Ca6Pl";

// The search written the plain way, branching on every character: the reference.
bool holds_secret_line_plainly(const std::string& text) {
  std::size_t at = 0;
  // The bound is inclusive so that an empty text, or one ending in a separator, still yields a
  // last empty token. substr accepts at == size, and the size test then rejects that token.
  while (at <= text.size()) {
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string token = text.substr(at, end - at);
    // The length is tested first, so the short-circuit keeps token[0] and token[1] from being read
    // on an empty or one-character token.
    bool form = token.size() == 44 && token[0] == 'A' && token[1] >= 'I' && token[1] <= 'P';
    for (char c : token)
      form = form && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/');
    if (form) return true;
    // Steps over the one separator. Two in a row give an empty token between them, and when the
    // token ran to the end of the text, at becomes size + 1 and the loop stops.
    at = end + 1;
  }
  return false;
}

TEST(SecretLineSearch, FindsASecretLineAsAnyTokenAndNothingElse) {
  const std::string secret = kSecret;
  struct Case {
    std::string text;
    bool holds;
  };
  // The refused cases sit just outside each limit: 43 and 45 characters, second letters 'H' and
  // 'Q' on either side of 'I' to 'P', and one foreign character at index 20 with the length kept
  // at 44. The last case holds the whole secret behind an 'x', so a match inside a longer token
  // must not count.
  const Case cases[] = {
      {secret, true},
      {"AAAB 0 " + secret, true},
      {secret + "\nAAAB 1", true},
      {"AAAB\t" + secret + "\r\n", true},
      {"\v" + secret + "\f", true},
      {"", false},
      {"AAAB 0 AAAC 1", false},
      {secret.substr(0, 43), false},
      {secret + "A", false},
      {"B" + secret.substr(1), false},
      {"AH" + secret.substr(2), false},
      {"AQ" + secret.substr(2), false},
      {secret.substr(0, 20) + "#" + secret.substr(21), false},
      {secret.substr(0, 20) + "\x01" + secret.substr(21), false},
      {"x" + secret, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(proof::secret_line_token_mask(c.text) != 0, c.holds);
    // The reference is held to the same table, since the random test below takes its answer as the
    // truth.
    EXPECT_EQ(holds_secret_line_plainly(c.text), c.holds);
  }
}

TEST(SecretLineSearch, AgreesWithThePlainSearchOnRandomTexts) {
  testing::SeededRandom random("SecretLineSearch");
  const std::string pieces[] = {kSecret, "AAAB", " ", "\t", "\n", "A", "I", "#", "AP", "0"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const std::size_t count = random.next() % 12;
    // Pieces are joined without separators, so a secret may stand alone or be glued to a neighbour
    // into a longer token that must not match. A count of 0 gives the empty text.
    for (std::size_t i = 0; i < count; ++i) text += pieces[random.next() % std::size(pieces)];
    SCOPED_TRACE(text);
    ASSERT_EQ(proof::secret_line_token_mask(text) != 0, holds_secret_line_plainly(text));
  }
}

TEST(StrictText, BothFramingsReadAPublicLineWithItsKeyProofAlike) {
  const testing::ProvedElection election(1);
  const testing::ProvedShare& share = election.shares().at(0);
  const std::string text = share.public_line + " " + share.key_proof;
  // Three points of two tokens each, then four scalars: ten tokens in all.
  const proof::TextForm form{3, 4, false, false};
  Curve curve;
  std::vector<Point> in_order;
  ASSERT_EQ(proof::read_in_order(curve, text, form, &in_order), "");
  std::vector<Point> split;
  std::vector<proof::Scalar> scalars;
  ASSERT_EQ(proof::read_split_first(curve, text, form, split, scalars), "");
  ASSERT_EQ(in_order.size(), 3u);
  ASSERT_EQ(split.size(), 3u);
  ASSERT_EQ(scalars.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(curve.equal(in_order[i], split[i])) << i;

  // A scalar at or above n is named by either framing.
  const std::string above_n = "A" + std::string(43, '/');
  // The public line fills tokens 1 to 6, so the oversized scalar is token 7. The three scalars
  // after it keep the token count right, leaving its value as the reason for refusal.
  const std::string wrong = share.public_line + " " + above_n + " AAAB AAAB AAAB";
  const std::string named =
      "token 7 (\"" + above_n.substr(0, 24) + "\"...): a scalar at or above n";
  EXPECT_EQ(proof::read_in_order(curve, wrong, form), named);
  EXPECT_EQ(proof::read_split_first(curve, wrong, form, split, scalars), named);
}

// Texts a writer could almost have written: the two framings word their refusals differently
// but take the same texts, and read the same points from those they take.
TEST(StrictText, BothFramingsTakeTheSameTexts) {
  const testing::ProvedElection election(1);
  const std::string ballot = election.ballot(1, 2).ballot;
  const std::string partial = election.partial(0, ballot, 2).partial;
  struct Case {
    std::string text;
    std::size_t pairs;
    bool space_after_each_pair;
    bool reads;
  };
  // Takes the text by value, so the shared ballot stays unchanged, and replaces exactly one
  // character. A longer replacement lengthens the text.
  const auto cut = [](std::string text, std::size_t at, std::string with) {
    return text.replace(at, 1, with);
  };
  // The first space parts the two tokens of the first pair, so space + 1 is where the second token
  // starts.
  const std::size_t space = ballot.find(' ');
  const Case cases[] = {
      {ballot, 4, false, true},
      {partial, 2, true, true},
      {ballot + " ", 4, false, false},
      {" " + ballot, 4, false, false},
      {cut(ballot, space, "  "), 4, false, false},
      {cut(ballot, space, "\t"), 4, false, false},
      {ballot + "\r", 4, false, false},
      {ballot, 3, false, false},
      {ballot, 5, false, false},
      {partial.substr(0, partial.size() - 1), 2, true, false},
      {partial + " ", 2, true, false},
      {ballot, 4, true, false},
      {cut(ballot, space + 1, "2"), 4, false, false},
      {cut(ballot, 0, "#"), 4, false, false},
      {"AAAA" + ballot, 4, false, false},
  };
  Curve curve;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const proof::TextForm form{c.pairs, 0, c.space_after_each_pair, false};
    std::vector<Point> in_order;
    std::vector<Point> split;
    std::vector<proof::Scalar> none;
    EXPECT_EQ(proof::read_in_order(curve, c.text, form, &in_order).empty(), c.reads);
    EXPECT_EQ(proof::read_split_first(curve, c.text, form, split, none).empty(), c.reads);
    if (!c.reads) continue;
    // Must stop the test on a mismatch, because the loop indexes in_order by the size of split.
    ASSERT_EQ(in_order.size(), split.size());
    for (std::size_t i = 0; i < split.size(); ++i) EXPECT_TRUE(curve.equal(in_order[i], split[i]));
  }
}

}  // namespace
}  // namespace ectally
