// The exported C functions: the symbols the library offers, and the error stop at their edge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// What the public headers mark for export: every ECTALLY_API declaration, read here on its own
// (the name before the declaration's parenthesis, wherever the line breaks fall) rather than
// from the build's generated list, so that a fault of the generator shows too.
std::set<std::string> declared_functions() {
  std::set<std::string> names;
  const std::filesystem::path folder = std::filesystem::path(ECTALLY_SOURCE_DIR) / "include";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream file(entry.path());
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    const std::string mark = "\nECTALLY_API ";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
      const auto parenthesis = text.find('(', at);
      EXPECT_NE(parenthesis, std::string::npos) << entry.path();
      if (parenthesis == std::string::npos) break;
      auto name_end = parenthesis;
      while (name_end > at && std::isspace(static_cast<unsigned char>(text[name_end - 1])))
        --name_end;
      auto name_begin = name_end;
      while (name_begin > at && (std::isalnum(static_cast<unsigned char>(text[name_begin - 1])) ||
                                 text[name_begin - 1] == '_'))
        --name_begin;
      names.insert(text.substr(name_begin, name_end - name_begin));
    }
  }
  return names;
}

TEST(CInterface, TheHeadersDeclareThePlainSevenAndTheSafeCalls) {
  const auto declared = declared_functions();
  for (const char* name : {"param", "keygen", "combpk", "enc", "addec", "dec", "tally",
                           "ectally_free", "ectally_verify_record"})
    EXPECT_EQ(declared.count(name), 1u) << name;
}

// The calls with options stand beside the released calls with suffixes, which stay exported:
// a host built against them keeps linking with the same SONAME.
TEST(CInterface, TheReleasedCallsStayExportedBesideTheCallsWithOptions) {
  const auto exported = exported_functions(ECTALLY_LIBRARY);
  for (const char* name : {"ectally_addec_with",           "ectally_tally_with",
                           "ectally_keygen_proved_with",   "ectally_verify_key_with",
                           "ectally_combpk_checked_with",  "ectally_enc_proved_with",
                           "ectally_verify_ballot_with",   "ectally_dec_proved_with",
                           "ectally_verify_partial_with",  "ectally_addec",
                           "ectally_addec_stream",         "ectally_addec_threads",
                           "ectally_addec_stream_threads", "ectally_tally",
                           "ectally_tally_stream",         "ectally_tally_bounded",
                           "ectally_tally_bounded_stream", "ectally_keygen_proved",
                           "ectally_verify_key",           "ectally_combpk_checked",
                           "ectally_enc_proved",           "ectally_verify_ballot",
                           "ectally_dec_proved",           "ectally_verify_partial",
                           "ectally_keygen_proved_v2",     "ectally_verify_key_v2",
                           "ectally_combpk_checked_v2",    "ectally_enc_proved_v2",
                           "ectally_verify_ballot_v2",     "ectally_dec_proved_v2",
                           "ectally_verify_partial_v2"})
    EXPECT_EQ(exported.count(name), 1u) << name;
}

TEST(CInterface, TheLibraryExportsExactlyWhatTheHeadersDeclare) {
  EXPECT_EQ(exported_functions(ECTALLY_LIBRARY), declared_functions());
}

TEST(CInterface, TheExecutableExportsThemToo) {
  EXPECT_EQ(exported_functions(ECTALLY_EXE), declared_functions());
}

// The list that the build made from the headers, one name a line, is the same set.
TEST(CInterface, TheGeneratedListNamesTheSameFunctions) {
  std::ifstream file(ECTALLY_EXPORT_NAMES);
  ASSERT_TRUE(file) << ECTALLY_EXPORT_NAMES;
  std::set<std::string> listed;
  for (std::string name; std::getline(file, name);) listed.insert(name);
  EXPECT_EQ(listed, declared_functions());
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
