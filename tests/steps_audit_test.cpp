// The audited ballots' intake as the library's own step: an audited ballot is checked, opened
// and appended to the record's `audited` file under the box's lock; a ballot the box holds is
// refused, and an audited one is never cast afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "api/step_calls.h"
#include "ectally_audit.h"
#include "ectally_election.h"
#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

struct Audited {
  std::string cast;    // the ballot's line, as the box would take it
  std::string opened;  // its audit text
};

// A ballot for `choice` in the open election of `record`, with the text that opens it.
Audited auditable(const std::string& record, std::int32_t choice) {
  const auto line_of = [&](const char* name) {
    const std::string text = read_file(record + "/" + name);
    return text.substr(0, text.find('\n'));
  };
  char* ballot = nullptr;
  char* proof = nullptr;
  char* audit = nullptr;
  ectally_error error{};
  EXPECT_EQ(
      ectally_enc_audited(line_of("params").c_str(), line_of("election-id").c_str(),
                          line_of("joint-key").c_str(), choice, 3, &ballot, &proof, &audit, &error),
      ECTALLY_OK)
      << error.message;
  Audited made;
  made.cast = take(ballot) + " " + take(proof);
  made.opened = take(audit);
  return made;
}

struct Outcome {
  ectally_status status;
  std::int32_t choice;
  std::string message;
};

Outcome audit_line(const std::string& record, const std::string& line) {
  Outcome out{};
  ectally_error error{};
  out.status =
      calls::election_audit(calls::kHost, record.c_str(), line.c_str(), &out.choice, &error);
  out.message = error.message;
  return out;
}

ectally_status add(const std::string& record, const std::string& line, std::string& report) {
  char* text = nullptr;
  ectally_error error{};
  const ectally_status status =
      ectally_election_add(record.c_str(), (line + "\n").c_str(), &text, &error);
  report = take(text);
  return status;
}

TEST(AuditStep, AnAuditedBallotIsOpenedPublishedAndNeverCastAfterwards) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 3, 1);
  const Audited ballot = auditable(election.record, 3);
  // A file whose last line has no line feed: the new line starts a line of its own.
  const Audited earlier = auditable(election.record, 1);
  write_file(election.record + "/audited", earlier.cast + " " + earlier.opened);
  const Outcome audited = audit_line(election.record, ballot.cast + " " + ballot.opened);
  ASSERT_EQ(audited.status, ECTALLY_OK) << audited.message;
  EXPECT_EQ(audited.choice, 3);
  EXPECT_EQ(read_file(election.record + "/audited"),
            earlier.cast + " " + earlier.opened + "\n" + ballot.cast + " " + ballot.opened + "\n");
  std::string report;
  EXPECT_EQ(add(election.record, ballot.cast, report), ECTALLY_E_INVALID);
  EXPECT_NE(report.find("the same ballot as audited line 2"), std::string::npos) << report;
  EXPECT_EQ(read_file(election.record + "/ballots"), "");
}

TEST(AuditStep, ACastBallotOrAnAuditTextThatDoesNotOpenItIsRefusedAndNothingIsWritten) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 3, 1);
  const Audited cast = auditable(election.record, 2);
  std::string report;
  ASSERT_EQ(add(election.record, cast.cast, report), ECTALLY_OK) << report;
  const Audited other = auditable(election.record, 2);
  // The choice of the audit text changed: the ballot does not open to it.
  const std::string wrong_choice = other.cast + " 1" + other.opened.substr(1);
  const struct {
    const char* name;
    std::string line;
    ectally_status status;
    const char* says;
  } cases[] = {
      {"cast already", cast.cast + " " + cast.opened, ECTALLY_E_INVALID,
       "the same ballot as ballots line 1: the ballot was cast, and a cast ballot is never "
       "audited"},
      {"opens to another choice", wrong_choice, ECTALLY_E_PROOF, ""},
      {"no audit text", other.cast, ECTALLY_E_INVALID, ""},
  };
  for (const auto& c : cases) {
    const Outcome refused = audit_line(election.record, c.line);
    EXPECT_EQ(refused.status, c.status) << c.name << ": " << refused.message;
    EXPECT_EQ(refused.choice, -1) << c.name;
    EXPECT_NE(refused.message.find(c.says), std::string::npos) << c.name << ": " << refused.message;
    EXPECT_FALSE(std::filesystem::exists(election.record + "/audited")) << c.name;
  }
}

}  // namespace
}  // namespace ectally::testing
