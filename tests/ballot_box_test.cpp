// The record under stress: many intake processes adding to one ballot box at once, and many
// trustees making one key at once. No ballot is lost, repeated or torn, and one key is made.
// Steps killed part way are the crash matrix's (crash_matrix_test.cpp).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "ectally_election.h"
#include "tests/election_folder.h"

namespace ectally::testing {
namespace {

std::vector<std::string> box_lines(const std::string& record) {
  std::vector<std::string> lines;
  const std::string text = read_file(record + "/ballots");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "a torn last line";
  return lines;
}

ectally_status add(const std::string& record, const std::vector<std::string>& lines,
                   std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < from + count; ++i) text += lines[i] + "\n";
  char* report = nullptr;
  ectally_error error{};
  const ectally_status status = ectally_election_add(record.c_str(), text.c_str(), &report, &error);
  ectally_free(report);
  return status;
}

TEST(BallotBox, SixteenWritersAtOnceLoseRepeatAndTearNoBallot) {
#if defined(ECTALLY_SANITIZED) || defined(ECTALLY_VERIFY)
  // The sanitizers and the field's invariant checks make each proof many times slower: the
  // same sixteen writers take turns as often, with fewer ballots each.
  constexpr std::size_t kWriters = 16, kEach = 50, kBatch = 5;
#else
  constexpr std::size_t kWriters = 16, kEach = 500, kBatch = 25;
#endif
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 1, 1);
  const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  const std::vector<std::string> lines =
      make_ballot_lines(election.record, kWriters * kEach, 1, threads);
  std::vector<pid_t> writers;
  for (std::size_t w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool all = true;
      for (std::size_t b = 0; b < kEach; b += kBatch)
        all = add(election.record, lines, w * kEach + b, kBatch) == ECTALLY_OK && all;
      _exit(all ? 0 : 1);
    }
    writers.push_back(child);
  }
  for (const pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's ballot was refused";
  }
  const std::vector<std::string> in_box = box_lines(election.record);
  EXPECT_EQ(in_box.size(), lines.size());
  std::multiset<std::string> expected(lines.begin(), lines.end());
  std::multiset<std::string> found(in_box.begin(), in_box.end());
  EXPECT_TRUE(expected == found) << "the box differs from the ballots handed in";
  // The index the writers kept in turn names each ballot's line.
  std::string again;
  for (const std::size_t line : {std::size_t{0}, in_box.size() / 2, in_box.size() - 1})
    again += in_box[line] + "\n";
  char* report = nullptr;
  ectally_error error{};
  EXPECT_EQ(ectally_election_add(election.record.c_str(), again.c_str(), &report, &error),
            ECTALLY_E_INVALID);
  EXPECT_EQ(std::string(report ? report : ""),
            "refused the same ballot as ballots line 1: it is in the box already\n"
            "refused the same ballot as ballots line " +
                std::to_string(in_box.size() / 2 + 1) +
                ": it is in the box already\n"
                "refused the same ballot as ballots line " +
                std::to_string(in_box.size()) + ": it is in the box already\n");
  ectally_free(report);
}

// Trustees making the same trustee's key at once: one of them makes it, the others are told
// it is made, and the record holds that one's public line with its own proof.
TEST(BallotBox, OneKeyOfManyMadeAtOnceIsWholeAndTheOthersAreRefused) {
  constexpr int kTrustees = 8;
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kNew, 1, 0);
  std::vector<pid_t> makers;
  for (int m = 0; m < kTrustees; ++m) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string secret = folder.path() + "/secret-" + std::to_string(m);
      ectally_error error{};
      _exit(ectally_election_keygen(election.record.c_str(), 1, secret.c_str(), &error));
    }
    makers.push_back(child);
  }
  int made = 0;
  for (const pid_t maker : makers) {
    int status = 0;
    ASSERT_EQ(waitpid(maker, &status, 0), maker);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == ECTALLY_OK)
      ++made;
    else
      EXPECT_EQ(WEXITSTATUS(status), ECTALLY_E_STEP);
  }
  EXPECT_EQ(made, 1);
  char* text = nullptr;
  ectally_error error{};
  EXPECT_EQ(ectally_election_open(election.record.c_str(), &text, &error), ECTALLY_OK)
      << error.message;
  ectally_free(text);
}

}  // namespace
}  // namespace ectally::testing
