// Known answers for the proofs, from tests/vectors/make_proof_vectors.py, which computes the
// group, the hashes and the proofs with Python's integers alone: its proofs must verify here,
// and every challenge must hash exactly the bytes it gives.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ectally_proof.h"
#include "election/cores.h"
#include "proof/challenge.h"
#include "proof/digest.h"
#include "proof/proof_steps.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"
#include "proof/threshold.h"
#include "proof/threshold_combine.h"
#include "proof/threshold_share.h"
#include "tests/reference/bn_scalars.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

// One challenge from the vector file: the tag, the items in the order they are hashed, the exact
// text the script hashed, and the challenge in hex. The loader fills the fields from successive
// lines, and the last test rebuilds the input from tag and items to compare with the other two.
struct ChallengeVector {
  std::string tag;
  std::vector<std::string> items;
  std::string input;
  std::string value;
};

// Everything read from the vector file. Keys that occur once go to the map; challenges repeat the
// same keys, so they need a list of records.
struct ProofVectors {
  std::map<std::string, std::string> texts;
  std::vector<ChallengeVector> challenges;
  // A missing key throws std::out_of_range instead of yielding an empty text that a verifier would
  // then refuse for the wrong reason. The pointer belongs to the string in the map, so it lasts as
  // long as that entry is unchanged.
  const char* operator[](const std::string& key) const { return texts.at(key).c_str(); }
};

// The file is parsed once, at the first call, and shared by the tests. The object is static and
// const, so pointers taken through operator[] stay good for the whole run.
const ProofVectors& vectors() {
  static const ProofVectors loaded = [] {
    ProofVectors v;
    std::ifstream in(std::string(ECTALLY_SOURCE_DIR) + "/tests/vectors/proof_vectors.txt");
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a lambda
    // that returns one. If the file does not open, the map stays empty and the first lookup
    // throws.
    EXPECT_TRUE(in) << "tests/vectors/proof_vectors.txt";
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // Only the first equals sign separates key from value, so Base64 padding survives:
      // "key=AQ==" gives "key" and "AQ==".
      const auto equals = line.find('=');
      const std::string key = line.substr(0, equals);
      const std::string value = line.substr(equals + 1);
      // A challenge line opens a new record, and the item, input and value lines after it go to
      // the latest one. The order in the file therefore matters: before the first challenge line
      // back() would have no element to refer to.
      if (key == "challenge") {
        v.challenges.push_back({value, {}, "", ""});
      } else if (key == "item") {
        v.challenges.back().items.push_back(value);
      } else if (key == "input") {
        v.challenges.back().input = value;
      } else if (key == "value") {
        v.challenges.back().value = value;
      } else {
        // If a key is repeated, the last value replaces the earlier ones.
        v.texts[key] = value;
      }
    }
    return v;
  }();
  return loaded;
}

// The error is taken by reference because callers pass the call and its error struct in one
// expression. The message is read here in the body, after the call has filled it, whatever order
// the arguments were evaluated in.
void expect_ok(ectally_status status, const ectally_error& error) {
  EXPECT_EQ(status, ECTALLY_OK) << error.message;
}

TEST(ProofVectors, ProofsMadeByTheIndependentScriptVerify) {
  const ProofVectors& v = vectors();
  ectally_error error{};
  expect_ok(ectally_verify_key(v["params"], v["public_line_1"], v["key_proof_1"], &error), error);
  expect_ok(ectally_verify_key(v["params"], v["public_line_2"], v["key_proof_2"], &error), error);
  // Line i and proof i belong together, so both texts must list the trustees in the same order.
  const std::string lines = v.texts.at("public_line_1") + "\n" + v.texts.at("public_line_2");
  const std::string proofs = v.texts.at("key_proof_1") + "\n" + v.texts.at("key_proof_2");
  char* joint = nullptr;
  expect_ok(ectally_combpk_checked(v["params"], lines.c_str(), proofs.c_str(), &joint, &error),
            error);
  EXPECT_EQ(take(joint), v.texts.at("joint_key"));
  const int options = std::stoi(v.texts.at("option_count"));
  expect_ok(ectally_verify_ballot(v["params"], v["joint_key"], v["ballot"], v["ballot_proof"],
                                  options, &error),
            error);
  expect_ok(ectally_verify_partial(v["params"], v["joint_key"], v["public_line_1"], v["aggregate"],
                                   v["partial_1"], v["partial_proof_1"], options, &error),
            error);
  // Trustee 2's line does not own trustee 1's partial decryption.
  EXPECT_EQ(ectally_verify_partial(v["params"], v["joint_key"], v["public_line_2"], v["aggregate"],
                                   v["partial_1"], v["partial_proof_1"], options, &error),
            ECTALLY_E_PROOF);
}

TEST(ProofVectors, VersionTwoProofsMadeByTheIndependentScriptVerify) {
  const ProofVectors& v = vectors();
  const char* id = v["election_id"];
  const int options = std::stoi(v.texts.at("option_count"));
  ectally_error error{};
  expect_ok(
      ectally_verify_key_v2(v["params"], id, 1, v["public_line_1"], v["v2_key_proof_1"], &error),
      error);
  expect_ok(
      ectally_verify_key_v2(v["params"], id, 2, v["public_line_2"], v["v2_key_proof_2"], &error),
      error);
  // The version-2 combination is given no trustee numbers: a line's position is its number, so
  // trustee 1 must come first here.
  const std::string lines = v.texts.at("public_line_1") + "\n" + v.texts.at("public_line_2");
  const std::string proofs = v.texts.at("v2_key_proof_1") + "\n" + v.texts.at("v2_key_proof_2");
  char* joint = nullptr;
  expect_ok(
      ectally_combpk_checked_v2(v["params"], id, lines.c_str(), proofs.c_str(), &joint, &error),
      error);
  EXPECT_EQ(take(joint), v.texts.at("joint_key"));
  // Both ballots must verify by themselves, since the next test mixes their parts and expects a
  // refusal. Without this, a ballot that was bad from the start would make that refusal
  // meaningless.
  for (const char* name : {"v2_ballot", "v2_ballot_b"}) {
    SCOPED_TRACE(name);
    const std::string proof = v.texts.at(std::string(name) + "_proof");
    expect_ok(ectally_verify_ballot_v2(v["params"], id, v["joint_key"], v[name], proof.c_str(),
                                       options, &error),
              error);
  }
  expect_ok(ectally_verify_partial_v2(v["params"], id, v["joint_key"], 1, v["public_line_1"],
                                      v["aggregate"], v["partial_1"], v["v2_partial_proof_1"],
                                      options, &error),
            error);
}

// The tokens of a text, and a text of tokens.
std::vector<std::string> tokens_of(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find(' ', at);
    // For the last token end is npos, and substr cuts the oversized length at the end of the text.
    // With "a b" the first round takes "a" and sets at to 2; the second finds no space and takes
    // "b". Two spaces in a row would give an empty token.
    tokens.push_back(text.substr(at, end - at));
    if (end == std::string::npos) return tokens;
    at = end + 1;
  }
}

std::string text_of(const std::vector<std::string>& tokens) {
  std::string text;
  // The space goes before every token except the first, so splitting on spaces and joining again
  // gives back the same text, with no space at the end.
  for (const std::string& token : tokens) text += (text.empty() ? "" : " ") + token;
  return text;
}

// Ballot b's proof with option 1's eleven items taken from ballot a's proof: each holds for its
// own ballot, and ballot a's first pair is put in too, so only the ballot digest tells.
std::string spliced_ballot(const ProofVectors& v, std::string& proof) {
  auto ballot = tokens_of(v.texts.at("v2_ballot_b"));
  const auto ballot_a = tokens_of(v.texts.at("v2_ballot"));
  auto tokens = tokens_of(v.texts.at("v2_ballot_b_proof"));
  const auto tokens_a = tokens_of(v.texts.at("v2_ballot_proof"));
  for (std::size_t i = 0; i < 11; ++i) tokens[i] = tokens_a[i];
  // A pair is two points of two tokens each, so option 1 fills ballot tokens 0 to 3, just as its
  // proof fills proof tokens 0 to 10.
  for (std::size_t i = 0; i < 4; ++i) ballot[i] = ballot_a[i];
  proof = text_of(tokens);
  return text_of(ballot);
}

TEST(ProofVectors, VersionTwoProofsFailOutsideTheirElectionTrusteeAndBallot) {
  const ProofVectors& v = vectors();
  const std::string id = v.texts.at("election_id");
  // Another election with the same parameters, keys and option count.
  std::string other_id = id;
  // Changing one digit to another keeps the id well formed, so the refusal must come from the
  // proof and not from the format check. A leading 0 becomes 1 and anything else becomes 0, so the
  // two ids differ whatever the file holds.
  other_id[0] = other_id[0] == '0' ? '1' : '0';
  const int options = std::stoi(v.texts.at("option_count"));
  std::string spliced_proof;
  const std::string spliced = spliced_ballot(v, spliced_proof);
  // One refusal to provoke. The message is a part of the expected error text: several cases share
  // a status, and the text shows that the intended check refused and not another one.
  struct Case {
    const char* what;
    std::function<ectally_status(ectally_error*)> call;
    ectally_status expected;
    const char* message;
  };
  // The lambdas capture by reference, so the ids and the spliced texts above must outlive the loop
  // that calls them.
  const std::vector<Case> cases = {
      {"a key proof in another election",
       [&](ectally_error* e) {
         return ectally_verify_key_v2(v["params"], other_id.c_str(), 1, v["public_line_1"],
                                      v["v2_key_proof_1"], e);
       },
       ECTALLY_E_PROOF, "discrete log of A1"},
      {"trustee 1's key proof as trustee 2's",
       [&](ectally_error* e) {
         // Line, proof and election are the right ones and only the number changes from 1 to 2, so
         // this shows that the proof is tied to the trustee's number.
         return ectally_verify_key_v2(v["params"], id.c_str(), 2, v["public_line_1"],
                                      v["v2_key_proof_1"], e);
       },
       ECTALLY_E_PROOF, "discrete log of A1"},
      {"trustee 1's line and proof twice",
       [&](ectally_error* e) {
         const std::string lines = v.texts.at("public_line_1") + "\n" + v.texts.at("public_line_1");
         const std::string proofs =
             v.texts.at("v2_key_proof_1") + "\n" + v.texts.at("v2_key_proof_1");
         // Set to null so that the free below never gets an uninitialised pointer if the call
         // fails without writing to it. The free is there in case the call succeeds against
         // expectation.
         char* joint = nullptr;
         const ectally_status status = ectally_combpk_checked_v2(
             v["params"], id.c_str(), lines.c_str(), proofs.c_str(), &joint, e);
         ectally_free(joint);
         return status;
       },
       ECTALLY_E_PROOF, "public line 2: its key proof does not hold"},
      {"a version-1 key proof",
       [&](ectally_error* e) {
         // This is refused as a failed proof, while the version-1 ballot proof below is refused as
         // invalid text: there the number of tokens already differs, so no proof is checked.
         return ectally_verify_key_v2(v["params"], id.c_str(), 1, v["public_line_1"],
                                      v["key_proof_1"], e);
       },
       ECTALLY_E_PROOF, "discrete log of A1"},
      {"a ballot proof in another election",
       [&](ectally_error* e) {
         return ectally_verify_ballot_v2(v["params"], other_id.c_str(), v["joint_key"],
                                         v["v2_ballot"], v["v2_ballot_proof"], options, e);
       },
       ECTALLY_E_PROOF, "option 1: the proof that it encrypts 0 or 1 fails"},
      {"an option proof from another ballot",
       [&](ectally_error* e) {
         return ectally_verify_ballot_v2(v["params"], id.c_str(), v["joint_key"], spliced.c_str(),
                                         spliced_proof.c_str(), options, e);
       },
       ECTALLY_E_PROOF, "option 1: the proof that it encrypts 0 or 1 fails"},
      {"a version-1 ballot proof",
       [&](ectally_error* e) {
         return ectally_verify_ballot_v2(v["params"], id.c_str(), v["joint_key"], v["ballot"],
                                         v["ballot_proof"], options, e);
       },
       ECTALLY_E_INVALID, "tokens where"},
      {"trustee 1's partial proof as trustee 2's",
       [&](ectally_error* e) {
         return ectally_verify_partial_v2(v["params"], id.c_str(), v["joint_key"], 2,
                                          v["public_line_1"], v["aggregate"], v["partial_1"],
                                          v["v2_partial_proof_1"], options, e);
       },
       ECTALLY_E_PROOF, "option 1: the proof that the entry uses the secret of A1 fails"},
      {"a partial proof in another election",
       [&](ectally_error* e) {
         return ectally_verify_partial_v2(v["params"], other_id.c_str(), v["joint_key"], 1,
                                          v["public_line_1"], v["aggregate"], v["partial_1"],
                                          v["v2_partial_proof_1"], options, e);
       },
       ECTALLY_E_PROOF, "option 1"},
      {"an election id in upper case",
       [&](ectally_error* e) {
         // This case needs at least one letter from a to f in the id; with digits alone the
         // upper-case text would equal the id and verify. The cast matters because toupper is
         // undefined for negative char values.
         std::string upper = id;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return ectally_verify_key_v2(v["params"], upper.c_str(), 1, v["public_line_1"],
                                      v["v2_key_proof_1"], e);
       },
       ECTALLY_E_INVALID, "election_id: character"},
      {"an election id one digit short",
       [&](ectally_error* e) {
         const std::string short_id = id.substr(1);
         return ectally_verify_key_v2(v["params"], short_id.c_str(), 1, v["public_line_1"],
                                      v["v2_key_proof_1"], e);
       },
       ECTALLY_E_INVALID, "election_id: 63 characters"},
      {"trustee 0",
       [&](ectally_error* e) {
         // A bad number gives the argument status, whereas the malformed ids above give the
         // invalid-text status.
         return ectally_verify_key_v2(v["params"], id.c_str(), 0, v["public_line_1"],
                                      v["v2_key_proof_1"], e);
       },
       ECTALLY_E_ARGUMENT, "trustee index is below 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh struct for each case, so a message left by an earlier case cannot satisfy the search
    // below.
    ectally_error error{};
    EXPECT_EQ(c.call(&error), c.expected) << error.message;
    EXPECT_NE(std::string(error.message).find(c.message), std::string::npos) << error.message;
  }
}

// The script's 2-of-3 trustees: their commitments, hashes, verification keys, combinations and
// sealed share, checked against ours.
TEST(ProofVectors, ThresholdTrusteesMadeByTheIndependentScriptCheck) {
  const ProofVectors& v = vectors();
  const std::string id = v.texts.at("election_id");
  const std::size_t threshold = std::stoul(v.texts.at("t_threshold"));
  const std::size_t options = std::stoul(v.texts.at("option_count"));
  Curve curve;
  std::vector<Point> g_h;
  // ASSERT, because the next line indexes both points and must not run on a failed read.
  ASSERT_EQ(proof::read_point_text(curve, v.texts.at("params"), 2, false, g_h), "");
  const proof::Election election{g_h[0], g_h[1], Point(), options};
  // Trustees are counted from 1 in the file: key("t_vk", 2) looks up "t_vk_2". The vectors below
  // count from 0, so trustee k sits at index k - 1.
  const auto key = [&](const std::string& name, std::size_t k) {
    return v.texts.at(name + "_" + std::to_string(k));
  };

  std::vector<proof::DealerCommitments> dealers;
  for (std::size_t k = 1; k <= 3; ++k) {
    SCOPED_TRACE("trustee " + std::to_string(k));
    std::vector<Point> line, commitments;
    std::vector<proof::Scalar> proof_scalars;
    ASSERT_EQ(proof::read_point_text(curve, key("t_public_line", k), 3, false, line), "");
    // A polynomial with threshold t has t coefficients. The commitment to the constant one is the
    // first point of the public line, so t - 1 are left to read, with two proof scalars for each:
    // for 2 of 3, one commitment and two scalars.
    ASSERT_EQ(
        proof::read_point_text(curve, key("t_commitments", k), threshold - 1, false, commitments),
        "");
    ASSERT_EQ(
        proof::read_scalar_text(key("t_commitment_proofs", k), 2 * (threshold - 1), proof_scalars),
        "");
    EXPECT_EQ(proof::verify_coefficient_proofs(curve, election, id, k, commitments, proof_scalars),
              "");
    // The hash is taken over the two texts as published, not over the parsed points.
    EXPECT_EQ(proof::commitment_hash(key("t_public_line", k), key("t_commitments", k)),
              key("t_commitment_hash", k));
    dealers.push_back({line[0], commitments});
  }

  std::vector<proof::TrusteePartial> partials;
  for (std::size_t l = 1; l <= 3; ++l) {
    std::vector<Point> vk, entries;
    ASSERT_EQ(proof::read_point_text(curve, key("t_vk", l), 1, false, vk), "");
    // Trustee l's verification key comes from the public commitments of all three dealers, with no
    // secret share involved, so the loop above must have collected every dealer first.
    EXPECT_TRUE(curve.equal(proof::verification_key(curve, dealers, l), vk[0])) << l;
    ASSERT_EQ(proof::read_point_text(curve, key("t_partial", l), options, true, entries), "");
    partials.push_back({l, entries});
  }
  // These are all the pairs that three trustees can form, and each must give the same combined
  // text. {3, 1} is out of ascending order on purpose of coverage: the result must not depend on
  // the order of the partials.
  for (const auto& pair : std::vector<std::vector<std::size_t>>{{1, 2}, {3, 1}, {2, 3}}) {
    std::vector<Point> combined;
    ASSERT_EQ(proof::combine_partials(curve, {partials[pair[0] - 1], partials[pair[1] - 1]},
                                      threshold, combined),
              "");
    EXPECT_EQ(std::string(partial_text(curve, combined).c_str()), v.texts.at("t_combined"))
        << pair[0] << " and " << pair[1];
  }

  // The sealed share: its key, its text for the same e and s, and its opening by trustee 2.
  proof::Scalar e, s, x1;
  // Trustee 1 seals a share for trustee 2: s is the share, e the sender's one-time scalar and x1
  // the receiver's secret. ASSERT keeps later steps from using a scalar that was not read.
  ASSERT_TRUE(proof::read_canonical_scalar(v.texts.at("t_share_e"), e));
  ASSERT_TRUE(proof::read_canonical_scalar(v.texts.at("t_share_value"), s));
  ASSERT_TRUE(proof::read_canonical_scalar(v.texts.at("t_receiver_x1"), x1));
  const SecretScalar receiver_x1 = proof::scalar_to_secret(x1);
  Point shared;
  // The sender's way to the shared point: e times trustee 2's public point, which is dealers[1].
  // The receiver opens the share with x1 and never needs e.
  proof::multiply_secret(curve, shared, dealers[1].a1, e);
  proof::ShareKey share_key;
  proof::derive_share_key(curve, shared, id, 1, 2, share_key);
  // The key is compared before the sealed text, so a failure shows whether the derivation or the
  // sealing went wrong.
  EXPECT_EQ(proof::lower_hex(share_key.bytes().data(), share_key.bytes().size()),
            v.texts.at("t_share_key"));
  // Passing e in makes the sealed text repeatable, which is what allows an exact comparison with
  // the script's.
  const Text sealed = proof::seal_share_with(curve, election, id, 1, 2, dealers[1].a1, s, e);
  EXPECT_EQ(std::string(sealed.c_str()), v.texts.at("t_share_1_2"));
  proof::Scalar opened;
  // This opens the script's text and not the one sealed above, so the opening is tested even if
  // our sealing is wrong.
  EXPECT_EQ(proof::open_share(curve, id, 1, 2, receiver_x1, v.texts.at("t_share_1_2"), opened), "");
  EXPECT_TRUE(proof::scalar_equal_var(opened, s));
  EXPECT_TRUE(
      proof::share_matches(curve, election, dealers[0].a1, dealers[0].commitments, 2, opened));
}

TEST(ProofVectors, EveryChallengeHashesExactlyTheBytesGiven) {
  // The tags that the vectors must cover. A tag added here needs a challenge in the vector file,
  // and a new tag in that file must be added here, or this test fails.
  const std::set<std::string> our_tags = {
      proof::kKeyTag,     proof::kKeyExponentsTag, proof::kOptionTag,         proof::kSumTag,
      proof::kPartialTag, proof::kKeyTagV2,        proof::kKeyExponentsTagV2, proof::kOptionTagV2,
      proof::kSumTagV2,   proof::kPartialTagV2,    proof::kCoefficientTagV2};
  std::set<std::string> tags_seen;
  Curve curve;
  for (const ChallengeVector& c : vectors().challenges) {
    SCOPED_TRACE(c.input);
    // This must stop the test for an unknown tag, since the find below would return end() and
    // dereferencing it is undefined.
    ASSERT_EQ(our_tags.count(c.tag), 1u) << c.tag;
    tags_seen.insert(c.tag);
    proof::ChallengeInput input(curve, our_tags.find(c.tag)->c_str());
    for (const std::string& item : c.items) {
      // A point is a token pair; every other item (a number, an election id, a ballot's
      // digest) is hashed as its text.
      if (item.find(' ') == std::string::npos) {
        input.word(item);
      } else {
        std::vector<Point> point;
        ASSERT_EQ(proof::read_point_text(curve, item, 1, false, point), "");
        input.point(point[0]);
      }
    }
    // The hashed text is compared before the challenge, because a differing text shows where the
    // encoding went wrong while a differing hash shows only that something did.
    EXPECT_EQ(std::string(input.bytes().c_str()), c.input);
    const SecretBnPtr value = reference::scalar_to_bn(input.challenge());
    // to_hex writes no leading zeros; the script writes 64 digits.
    EXPECT_EQ(to_hex(value.get()), c.value.substr(c.value.find_first_not_of('0')));
  }
  // Unknown tags were stopped in the loop, so this catches the opposite: a tag of ours with no
  // vector. It also keeps an empty list of challenges from passing.
  EXPECT_EQ(tags_seen, our_tags);
}

}  // namespace
}  // namespace ectally::testing
