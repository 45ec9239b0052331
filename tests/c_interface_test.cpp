// The exported C functions: the symbols the library offers, and the error stop at their edge.
#include <gtest/gtest.h>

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

const std::set<std::string> kOperations = {"param", "keygen", "combpk", "enc",
                                           "addec", "dec",    "tally"};

TEST(CInterface, TheLibraryExportsExactlyTheSevenOperations) {
  EXPECT_EQ(exported_functions(ECTALLY_LIBRARY), kOperations);
}

TEST(CInterface, TheExecutableExportsTheSevenOperationsToo) {
  EXPECT_EQ(exported_functions(ECTALLY_EXE), kOperations);
}

TEST(CInterfaceDeathTest, LibraryErrorEndsTheHostWithTheReport) {
  EXPECT_EXIT(free(keygen("AAA# 0")), ::testing::ExitedWithCode(2), testing::kInputFormatReport);
  EXPECT_EXIT(free(dec(std::string(101, 'A').c_str(), "")), ::testing::ExitedWithCode(2),
              "Overflow - Number too big");
  EXPECT_EXIT(free(enc("AAA0 0", "AAA0 0", 1, 2147483647)), ::testing::ExitedWithCode(2),
              "Out of space");
}

}  // namespace
}  // namespace ectally
