// The exported C functions: the symbols the library offers, and the error stop at their edge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "ectally.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

std::set<std::string> exported_functions(const std::string& binary) {
  const auto run = testing::run_program({"/usr/bin/nm", "-D", "--defined-only", binary});
  EXPECT_EQ(run.status, 0) << run.err;
  std::set<std::string> names;
  std::istringstream lines(run.out);
  std::string address, type, name;
  while (lines >> address >> type >> name) {
    // Versioned names are copies of other libraries' data that an executable always carries;
    // a sanitizer's runtime brings symbols of its own.
    if (name.find('@') != std::string::npos || name.rfind("__asan", 0) == 0 ||
        name.rfind("__ubsan", 0) == 0 || name.rfind("__tsan", 0) == 0)
      continue;
    names.insert(name);
  }
  return names;
}

// The seven operations under their plain names, and the safe calls.
const std::set<std::string> kExports = {"param",
                                        "keygen",
                                        "combpk",
                                        "enc",
                                        "addec",
                                        "dec",
                                        "tally",
                                        "ectally_version",
                                        "ectally_free",
                                        "ectally_check",
                                        "ectally_param",
                                        "ectally_keygen",
                                        "ectally_combpk",
                                        "ectally_enc",
                                        "ectally_addec",
                                        "ectally_addec_stream",
                                        "ectally_dec",
                                        "ectally_tally",
                                        "ectally_tally_stream",
                                        "ectally_status_text",
                                        "ectally_tally_bounded",
                                        "ectally_tally_bounded_stream",
                                        "ectally_addec_threads",
                                        "ectally_addec_stream_threads",
                                        "ectally_keygen_split",
                                        "ectally_keygen_proved",
                                        "ectally_verify_key",
                                        "ectally_combpk_checked",
                                        "ectally_enc_proved",
                                        "ectally_verify_ballot",
                                        "ectally_dec_proved",
                                        "ectally_verify_partial",
                                        "ectally_ballot_code",
                                        "ectally_verify_record"};

TEST(CInterface, TheLibraryExportsExactlyTheOperationsAndTheSafeCalls) {
  EXPECT_EQ(exported_functions(ECTALLY_LIBRARY), kExports);
}

TEST(CInterface, TheExecutableExportsThemToo) {
  EXPECT_EQ(exported_functions(ECTALLY_EXE), kExports);
}

TEST(CInterfaceDeathTest, LibraryErrorEndsTheHostWithTheReport) {
  EXPECT_EXIT(free(keygen("AAA# 0")), ::testing::ExitedWithCode(2), testing::kInputFormatReport);
  EXPECT_EXIT(free(dec(std::string(101, 'A').c_str(), "")), ::testing::ExitedWithCode(2),
              "Overflow - Number too big");
  EXPECT_EXIT(free(enc("AAA0 0", "AAA0 0", 1, 2147483647)), ::testing::ExitedWithCode(2),
              "Out of space");
}

TEST(CInterface, TheErrorStopEndsABusyThreadedHostWithOneReport) {
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto host = testing::run_program({ECTALLY_THREADED_STOP_HOST});
    ASSERT_EQ(host.signal, 0);
    ASSERT_EQ(host.status, 2);
    ASSERT_EQ(host.out, "");
    ASSERT_EQ(host.err, testing::kInputFormatReport);
  }
}

TEST(CInterface, SafeCallsReachTheLibraryEvenWhenTheHostDefinesThePlainNames) {
  const auto host = testing::run_program({ECTALLY_OWN_DEC_HOST});
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_EQ(host.out, "0 1\n");
}

TEST(CInterface, AHostOfTheSafeHeadersMayGiveThePlainNamesOtherTypes) {
  const auto host = testing::run_program({ECTALLY_OWN_NAMES_HOST});
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_EQ(host.out, "0 1 28\n");
}

// A null text is a caller's mistake: the error stop, naming the function and the argument.
TEST(CInterfaceDeathTest, ANullTextStopsWithAReportNamingTheArgument) {
  const char* g = "AAA0 0";
  struct Case {
    const char* routine;
    const char* argument;
    std::function<char*()> call;
  };
  const Case cases[] = {
      {"keygen", "params", [] { return keygen(nullptr); }},
      {"combpk", "params", [&] { return combpk(nullptr, g); }},
      {"combpk", "public_lines", [&] { return combpk(g, nullptr); }},
      {"enc", "params", [&] { return enc(nullptr, g, 1, 2); }},
      {"enc", "joint_key", [&] { return enc(g, nullptr, 1, 2); }},
      {"addec", "ballots", [] { return addec(nullptr, 2); }},
      {"dec", "secret", [&] { return dec(nullptr, g); }},
      {"dec", "aggregate", [] { return dec("AAAB", nullptr); }},
      {"tally", "params", [&] { return tally(nullptr, g, g, 1); }},
      {"tally", "aggregate", [&] { return tally(g, nullptr, g, 1); }},
      {"tally", "partials", [&] { return tally(g, g, nullptr, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " " + c.argument);
    const std::string report = std::string("\nMIRACL error from routine ") + c.routine +
                               "\n              called from your program\nNull argument " +
                               c.argument + "\n";
    EXPECT_EXIT(free(c.call()), ::testing::ExitedWithCode(2), ::testing::HasSubstr(report));
  }
}

}  // namespace
}  // namespace ectally
