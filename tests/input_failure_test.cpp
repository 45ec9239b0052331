// A text argument whose source fails is an error, never an early end of the ballots; a token
// of any length costs constant memory; a result that cannot be written is status 3.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/election_fixture.h"

namespace ectally {
namespace {

using testing::run_cli;
using testing::RunOptions;

const std::string kReadErrorReport =
    "\nMIRACL error from routine read\n              called from your program\n"
    "Input read error\n";

// The command lines that read one text from standard input.
const std::vector<std::vector<std::string>>& standard_input_commands() {
  static const std::vector<std::vector<std::string>> all = {
      {"addec", "-", "4"},
      {"combpk", "AAA0 0", "-"},
      {"tally", "AAA0 0", "-", "AAAC 1", "2"},
      {"tally", "AAA0 0", "AAA0 0 AAAC 1", "-", "1"},
  };
  return all;
}

void expect_read_error(const testing::Run& run) {
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kReadErrorReport);
}

TEST(InputFailure, ClosedOrDirectoryStandardInputIsAReadError) {
  for (const auto& command : standard_input_commands()) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    RunOptions closed;
    closed.input_kind = RunOptions::Input::kClosed;
    expect_read_error(run_cli(command, closed));
    RunOptions directory;
    directory.input_kind = RunOptions::Input::kPath;
    directory.input_path = ".";
    expect_read_error(run_cli(command, directory));
  }
}

// A file opened while standard input is closed must not stand in for it.
TEST(InputFailure, AClosedStandardInputIsNoFileOpenedAfterIt) {
  char folder_template[] = "/tmp/ectally-closed-XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::string folder = folder_template;
  const std::string params = folder + "/params";
  const std::string aggregate = folder + "/aggregate";
  std::ofstream(params) << "AAA0 0";
  std::ofstream(aggregate) << "AAA0 0 AAAC 1";
  const std::vector<std::vector<std::string>> commands = {
      {"combpk", "@" + params, "-"},
      {"tally", "@" + params, "@" + aggregate, "-", "1"},
      {"tally", "@" + params, "-", "@" + aggregate, "1"},
      {"addec", "-", "1"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
    RunOptions closed;
    closed.input_kind = RunOptions::Input::kClosed;
    expect_read_error(run_cli(command, closed));
  }
  std::remove(params.c_str());
  std::remove(aggregate.c_str());
  rmdir(folder.c_str());
}

#if defined(ECTALLY_FAIL_READ)
TEST(InputFailure, AnIoErrorInTheMiddleOfTheBallotsIsAReadError) {
  const testing::Election election(2);
  std::string ballots;
  std::size_t third_ends = 0;
  for (int voter = 1; voter <= 8; ++voter) {
    ballots += election.ballot(voter % 4 + 1, 4) + "\n";
    if (voter == 3) third_ends = ballots.size();
  }
  for (const std::size_t delivered : {std::size_t{0}, third_ends, ballots.size() - 1}) {
    SCOPED_TRACE("failing after " + std::to_string(delivered) + " bytes");
    RunOptions options;
    options.input = ballots;
    options.environment = {std::string("LD_PRELOAD=") + ECTALLY_FAIL_READ,
                           "ECTALLY_FAIL_READ_AFTER=" + std::to_string(delivered)};
    expect_read_error(run_cli({"addec", "-", "4"}, options));
  }
  // All of the input delivered, then the error where the end would be: still an error.
  RunOptions whole;
  whole.input = ballots;
  whole.environment = {std::string("LD_PRELOAD=") + ECTALLY_FAIL_READ,
                       "ECTALLY_FAIL_READ_AFTER=" + std::to_string(ballots.size())};
  expect_read_error(run_cli({"addec", "-", "4"}, whole));
}
#endif

TEST(InputFailure, ATokenOfAnyLengthCostsConstantMemory) {
#if defined(ECTALLY_SANITIZED)
  // The sanitizers' shadow memory and their larger program count in the child's resident set.
  constexpr long kPeakKib = 48 * 1024;
#else
  constexpr long kPeakKib = 32 * 1024;
#endif
  // 128 MiB of characters the radix-64 reader skips, as one token: it reads as 0, an x with
  // no curve point, so both sums stay at infinity.
  RunOptions skipped;
  skipped.input = std::string(1 << 20, '\x01');
  skipped.input_repeat = 128;
  auto run = run_cli({"addec", "-", "1"}, skipped);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, " 0  0");
  EXPECT_LT(run.peak_kib, kPeakKib);

  // 64 MiB of digits in the middle of the ballots: the number is too long, and nothing of
  // the ballots before it is printed.
  RunOptions digits;
  digits.input = std::string(1 << 20, 'B');
  digits.input_repeat = 64;
  run = run_cli({"addec", "-", "1"}, digits);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, testing::kTooLongReport);
  EXPECT_LT(run.peak_kib, kPeakKib);
}

TEST(InputFailure, ATinyInputCannotDemandWorkOutOfProportionToItsResult) {
  // Past the end of its inputs every option reads the same pair and sums to the same point:
  // each is decompressed and searched for once. Half a minute of processor time is a
  // hundred times what these need.
  RunOptions limited;
  limited.cpu_seconds = 30;
  auto run = run_cli({"tally", "AAA0 0", "AAA0 0 AAAC 1 AAAD 0", "AAAC 1", "100000"}, limited);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  const auto counts = testing::split_on_space(run.out);
  ASSERT_EQ(counts.size(), 100000u);
  EXPECT_EQ(counts.back(), counts[1]);

  run = run_cli({"addec", "", "1000000"}, limited);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.size(), 1000000u * 6 - 1);  // " 0  0" per option, one space between
}

TEST(InputFailure, AResultWhoseReaderHasGoneIsStatusThree) {
  RunOptions options;
  options.output_reader_gone = true;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"param", "1"}, {"addec", "", "3"}}) {
    SCOPED_TRACE(command[0]);
    const auto run = run_cli(command, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 3);
  }
}

}  // namespace
}  // namespace ectally
