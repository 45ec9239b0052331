// The audit calls of ectally_audit.h: a ballot made with its audit text opens to its choice in
// both proof versions, the opening fails for every other choice or randomness, and the calls
// keep the safe calls' conventions on NULL arguments.
#include <gtest/gtest.h>

#include <string>

#include "ectally_audit.h"
#include "proof/ballot_audit.h"
#include "proof/scalar.h"
#include "tests/proof_election.h"

namespace ectally::testing {
namespace {

constexpr int kOptions = 3;
constexpr char kElectionId[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

const ProvedElection& election() {
  static const ProvedElection e(2);
  return e;
}

struct Audited {
  std::string line;
  std::string audit;
};

Audited made(int choice, const char* id) {
  char* texts[3] = {};
  expect_status(ectally_enc_audited(election().params().c_str(), id, election().joint_key().c_str(),
                                    choice, kOptions, &texts[0], &texts[1], &texts[2], nullptr),
                ECTALLY_OK);
  const std::string ballot = take(texts[0]);
  const std::string proof = take(texts[1]);
  return {ballot + " " + proof, take(texts[2])};
}

ectally_status audited(const Audited& a, const char* id, int32_t& choice, ectally_error* error) {
  return ectally_audit_ballot(election().params().c_str(), id, election().joint_key().c_str(),
                              a.line.c_str(), a.audit.c_str(), kOptions, &choice, error);
}

TEST(Audit, EachChoiceOpensInBothVersionsAndNoOtherOpening) {
  for (const char* id : {static_cast<const char*>(nullptr), kElectionId}) {
    for (int choice = 0; choice <= kOptions + 1; ++choice) {
      SCOPED_TRACE(std::to_string(choice) + (id ? " version 2" : " version 1"));
      const Audited a = made(choice, id);
      int32_t opened = -7;
      ectally_error error{};
      expect_status(audited(a, id, opened, &error), ECTALLY_OK);
      const int marked = choice <= kOptions ? choice : 0;
      EXPECT_EQ(opened, marked);
      // Every other claimed choice, and another ballot's randomness, fail to open it.
      for (int lie = 0; lie <= kOptions; ++lie) {
        if (lie == marked) continue;
        const Audited claimed{a.line, std::to_string(lie) + a.audit.substr(1)};
        expect_status(audited(claimed, id, opened, &error), ECTALLY_E_PROOF);
        EXPECT_EQ(opened, -1);
      }
      const Audited other{a.line, made(choice, id).audit};
      expect_status(audited(other, id, opened, &error), ECTALLY_E_PROOF);
      EXPECT_NE(std::string(error.message).find("do not give the ballot's pair"), std::string::npos)
          << error.message;
    }
  }
}

TEST(Audit, TheChoiceIsWrittenWithAsManyDigitsAsItHas) {
  // Choices of one to three digits on a 105-option ballot, and one past the options (none
  // marked): the opening is the number without leading zeros, then 105 r's.
  constexpr int kManyOptions = 105;
  const struct {
    int choice;
    const char* shown;
  } cases[] = {{0, "0"},   {1, "1"},     {9, "9"},     {10, "10"},
               {99, "99"}, {100, "100"}, {105, "105"}, {106, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    char* texts[3] = {};
    expect_status(
        ectally_enc_audited(election().params().c_str(), nullptr, election().joint_key().c_str(),
                            c.choice, kManyOptions, &texts[0], &texts[1], &texts[2], nullptr),
        ECTALLY_OK);
    const std::string line = take(texts[0]) + " " + take(texts[1]);
    const std::string audit = take(texts[2]);
    const std::string shown(c.shown);
    ASSERT_EQ(audit.substr(0, shown.size() + 1), shown + " ");
    // Each r in canonical radix 64: 44 digits, fewer by whole groups of four when its top
    // digits are zero (about one r in 16384), so a 105-option opening now and then has one.
    const auto tokens = testing::split_on_space(audit);
    ASSERT_EQ(tokens.size(), 1u + kManyOptions);
    for (std::size_t i = 1; i < tokens.size(); ++i)
      EXPECT_TRUE(tokens[i].size() <= 44 && tokens[i].size() % 4 == 0 &&
                  tokens[i].compare(0, 4, "AAAA") != 0)
          << "r " << i << ": " << tokens[i];
    int32_t opened = -7;
    ectally_error error{};
    expect_status(
        ectally_audit_ballot(election().params().c_str(), nullptr, election().joint_key().c_str(),
                             line.c_str(), audit.c_str(), kManyOptions, &opened, &error),
        ECTALLY_OK);
    EXPECT_EQ(opened, c.choice <= kManyOptions ? c.choice : 0);
  }
}

TEST(Audit, TheOpeningWritesEachRInCanonicalRadix64WhateverItsLeadingZeros) {
  // r's with leading zero bytes, which random draws almost never give, written as the proofs'
  // own writer writes a scalar.
  std::vector<proof::Scalar> randomness;
  randomness.push_back(proof::small_scalar(1));
  randomness.push_back(proof::small_scalar(0xffffff));
  randomness.push_back(proof::small_scalar(0x1000000));
  randomness.push_back(proof::scalar_negate(proof::small_scalar(1)));  // n - 1
  proof::Scalar wide;
  wide.limb[3] = std::uint64_t{1} << 48;  // 2^240
  randomness.push_back(wide);
  wide.limb[3] = std::uint64_t{1} << 40;  // 2^232
  randomness.push_back(wide);
  std::string expected = "3";
  for (const proof::Scalar& r : randomness) {
    Text one;
    proof::append_scalar(one, r);
    expected += " " + std::string(one.c_str());
  }
  std::vector<std::uint32_t> marks(randomness.size(), 0);
  marks[2] = ~std::uint32_t{0};
  EXPECT_EQ(std::string(proof::opening_text(marks, randomness).c_str()), expected);
  marks[2] = 0;
  EXPECT_EQ(proof::opening_text(marks, randomness)[0], '0');
}

TEST(Audit, AVersion2BallotOpensUnderItsOwnElectionIdOnly) {
  const Audited a = made(2, kElectionId);
  std::string other_id(kElectionId);
  other_id[0] = '1';
  int32_t opened = 0;
  ectally_error error{};
  expect_status(audited(a, other_id.c_str(), opened, &error), ECTALLY_E_PROOF);
  expect_status(audited(a, nullptr, opened, &error),
                ECTALLY_E_INVALID);  // a version-2 proof's length
  expect_status(audited(a, "0F", opened, &error), ECTALLY_E_INVALID);
  EXPECT_EQ(std::string(error.message).rfind("audit_ballot: election_id: ", 0), 0u)
      << error.message;
}

TEST(Audit, NullArgumentsAreRefusedAndNoResultIsLeft) {
  char* ballot = reinterpret_cast<char*>(1);
  char* proof = reinterpret_cast<char*>(1);
  ectally_error error{};
  expect_status(
      ectally_enc_audited(election().params().c_str(), nullptr, election().joint_key().c_str(), 1,
                          kOptions, &ballot, &proof, nullptr, &error),
      ECTALLY_E_NULL_ARGUMENT);
  EXPECT_EQ(ballot, nullptr);
  EXPECT_EQ(proof, nullptr);
  EXPECT_STREQ(error.message, "enc: audit is NULL");
  const Audited a = made(1, nullptr);
  expect_status(
      ectally_audit_ballot(election().params().c_str(), nullptr, election().joint_key().c_str(),
                           a.line.c_str(), a.audit.c_str(), kOptions, nullptr, &error),
      ECTALLY_E_NULL_ARGUMENT);
  int32_t opened = 5;
  expect_status(
      ectally_audit_ballot(election().params().c_str(), nullptr, election().joint_key().c_str(),
                           nullptr, a.audit.c_str(), kOptions, &opened, &error),
      ECTALLY_E_NULL_ARGUMENT);
  EXPECT_EQ(opened, -1);
  expect_status(
      ectally_audit_ballot(election().params().c_str(), nullptr, election().joint_key().c_str(),
                           a.line.c_str(), a.audit.c_str(), 0, &opened, &error),
      ECTALLY_E_ARGUMENT);
}

}  // namespace
}  // namespace ectally::testing
