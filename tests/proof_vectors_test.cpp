// Known answers for the proofs, from tests/vectors/make_proof_vectors.py, which computes the
// group, the hashes and the proofs with Python's integers alone: its proofs must verify here,
// and every challenge must hash exactly the bytes it gives.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ectally_proof.h"
#include "proof/challenge.h"
#include "proof/strict_text.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

struct ChallengeVector {
  std::string tag;
  std::vector<std::string> items;
  std::string input;
  std::string value;
};

struct ProofVectors {
  std::map<std::string, std::string> texts;
  std::vector<ChallengeVector> challenges;
  const char* operator[](const std::string& key) const { return texts.at(key).c_str(); }
};

const ProofVectors& vectors() {
  static const ProofVectors loaded = [] {
    ProofVectors v;
    std::ifstream in(std::string(ECTALLY_SOURCE_DIR) + "/tests/vectors/proof_vectors.txt");
    EXPECT_TRUE(in) << "tests/vectors/proof_vectors.txt";
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const auto equals = line.find('=');
      const std::string key = line.substr(0, equals);
      const std::string value = line.substr(equals + 1);
      if (key == "challenge") {
        v.challenges.push_back({value, {}, "", ""});
      } else if (key == "item") {
        v.challenges.back().items.push_back(value);
      } else if (key == "input") {
        v.challenges.back().input = value;
      } else if (key == "value") {
        v.challenges.back().value = value;
      } else {
        v.texts[key] = value;
      }
    }
    return v;
  }();
  return loaded;
}

void expect_ok(ectally_status status, const ectally_error& error) {
  EXPECT_EQ(status, ECTALLY_OK) << error.message;
}

TEST(ProofVectors, ProofsMadeByTheIndependentScriptVerify) {
  const ProofVectors& v = vectors();
  ectally_error error{};
  expect_ok(ectally_verify_key(v["params"], v["public_line_1"], v["key_proof_1"], &error), error);
  expect_ok(ectally_verify_key(v["params"], v["public_line_2"], v["key_proof_2"], &error), error);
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

TEST(ProofVectors, EveryChallengeHashesExactlyTheBytesGiven) {
  const std::set<std::string> our_tags = {proof::kKeyTag, proof::kKeyExponentsTag,
                                          proof::kOptionTag, proof::kSumTag, proof::kPartialTag};
  std::set<std::string> tags_seen;
  Curve curve;
  for (const ChallengeVector& c : vectors().challenges) {
    SCOPED_TRACE(c.input);
    ASSERT_EQ(our_tags.count(c.tag), 1u) << c.tag;
    tags_seen.insert(c.tag);
    proof::ChallengeInput input(curve, our_tags.find(c.tag)->c_str());
    for (const std::string& item : c.items) {
      if (item.find(' ') == std::string::npos) {
        input.number(std::stoul(item));
      } else {
        std::vector<Point> point;
        ASSERT_EQ(proof::read_point_text(curve, item, 1, false, point), "");
        input.point(point[0]);
      }
    }
    EXPECT_EQ(std::string(input.bytes().c_str()), c.input);
    const SecretBnPtr value = proof::scalar_to_bn(input.challenge());
    // to_hex writes no leading zeros; the script writes 64 digits.
    EXPECT_EQ(to_hex(value.get()), c.value.substr(c.value.find_first_not_of('0')));
  }
  EXPECT_EQ(tags_seen, our_tags);
}

}  // namespace
}  // namespace ectally::testing
