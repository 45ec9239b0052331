// The command line as a real subprocess: exit status, both streams, exact bytes.
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::run_cli;
using testing::split_on_space;

TEST(CommandLine, WrongCommandLinesEndWithStatusOneNoOutputAndTheHint) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"param"},
      {"param", "7", "extra"},
      {"Param", "7"},
      {"PARAM", "7"},
      {"tally", "a", "b", "c"},
      {"tally", "a", "b", "c", "4", "extra"},
      {"combpk", "a"},
      {"addec", "a", "4", "b"},
      {"keygen", "a"},
      {"enc", "a", "b", "1", "4"},
      {"dec", "a", "b"},
      {"combpk", "a", "b", "c", "d"},  // tally's count with another word
      {""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto run = run_cli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "try 'ectally --help'\n");
  }
}

TEST(CommandLine, ParamPrintsFourTokensAndNothingAfterThem) {
  for (const std::string number : {"7", "-1", "not a number", "99999999999999999999", " 12"}) {
    SCOPED_TRACE(number);
    const auto run = run_cli({"param", number});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto tokens = split_on_space(run.out);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[3], "0");  // ends with the last token: no line feed
  }
}

TEST(CommandLine, PublicOperationsPrintTheirResultsUnchanged) {
  const auto params = run_cli({"param", "1"}).out;
  const std::string g = split_on_space(params)[0] + " " + split_on_space(params)[1];
  auto run = run_cli({"addec", "", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, " 0  0");
  run = run_cli({"addec", "AAA0 0 AAAC 1", "0"});
  EXPECT_EQ(run.out, "");
  run = run_cli({"tally", params, "", "", "2"});
  EXPECT_EQ(run.out, "1 1");  // an empty aggregate repeats g: each option sum is 1*g
  run = run_cli({"combpk", g, g + " " + g + " " + g});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(split_on_space(run.out).size(), 6u);
}

TEST(CommandLine, ADashReadsThatTextFromStandardInput) {
  const std::string params = run_cli({"param", "3"}).out;
  const std::string g = split_on_space(params)[0] + " " + split_on_space(params)[1];
  const std::string lines = g + " " + g + " " + g + "\n" + g + " " + g + " " + g + "\n";
  const auto joint_key = run_cli({"combpk", params, lines});
  EXPECT_EQ(run_cli({"combpk", params, "-"}, lines).out, joint_key.out);
  EXPECT_EQ(run_cli({"combpk", "-", lines}, params).out, joint_key.out);

  const std::string ballots = "AAA0 0 AAAC 1\nAAA0 1 AAAC 0\nAAAE 0 AAAF 0\n";
  const auto aggregate = run_cli({"addec", ballots, "1"});
  EXPECT_EQ(run_cli({"addec", "-", "1"}, ballots).out, aggregate.out);

  const auto counts = run_cli({"tally", params, aggregate.out, lines, "1"});
  EXPECT_EQ(run_cli({"tally", params, aggregate.out, "-", "1"}, lines).out, counts.out);
  EXPECT_EQ(run_cli({"tally", params, "-", lines, "1"}, aggregate.out).out, counts.out);

  // Only one text can come from standard input.
  const auto two = run_cli({"tally", "-", "-", "", "1"}, params);
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.err, "try 'ectally --help'\n");
  // "param" takes no text: its "-" is a number, 0.
  EXPECT_EQ(run_cli({"param", "-"}).status, 0);
}

TEST(CommandLine, LibraryErrorsReportOnStandardErrorWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string report;
  };
  const std::string& format = testing::kInputFormatReport;
  const std::string& too_big = testing::kTooBigReport;
  const std::string& too_long = testing::kTooLongReport;
  const std::vector<Case> cases = {
      {{"combpk", "-1 0", "AAA0 0 AAA0 0 AAA0 0"}, format},
      {{"addec", "AAA0 0 A=== 0", "1"}, format},
      {{"tally", "AB" + std::string(50, 'A') + " 0", "", "", "1"}, too_big},
      {{"tally", "AAA0 0", "AAA0 0 AAA0 0", std::string(101, 'A') + " 0", "1"}, too_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto run = run_cli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.report);
  }
  // The C1 tokens of the aggregate are never interpreted by the tally.
  EXPECT_EQ(run_cli({"tally", "AAA0 0", "-not-read- 0 AAA0 0", "", "1"}).status, 0);
}

TEST(CommandLine, AResultThatCannotBeWrittenIsNoSuccess) {
  const auto run = testing::run_program(
      {"/bin/sh", "-c", std::string("'") + ECTALLY_EXE + "' param 1 > /dev/full"});
  EXPECT_EQ(run.status, 3);
}

TEST(CommandLine, AbsurdOptionCountsRunOutOfSpaceAtOnce) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"addec", "", "2147483647"},
                                               {"tally", "AAA0 0", "", "", "2147483647"}}) {
    const auto run = run_cli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("\nOut of space\n"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace ectally
