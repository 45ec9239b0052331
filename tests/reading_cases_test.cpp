// Short inputs, most of them read past their end, each with the exact output, report and status
// that the command line gave for it when it was recorded (tests/vectors/reading_cases.txt,
// made by tests/vectors/make_reading_cases.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/test_support.h"

namespace ectally {
namespace {

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(ReadingCases, EveryRecordedCaseGivesTheSameBytes) {
  std::ifstream file(ECTALLY_SOURCE_DIR "/tests/vectors/reading_cases.txt");
  ASSERT_TRUE(file) << "cannot open the recorded cases";
  std::string line;
  int cases = 0;
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (line.back() == '\t') fields.emplace_back();
    ASSERT_GE(fields.size(), 5u);
    std::vector<std::string> args;
    for (std::size_t i = 4; i < fields.size(); ++i) args.push_back(from_hex(fields[i]));
    SCOPED_TRACE("case on line " + std::to_string(cases + 1));
    const auto run = testing::run_cli(args, from_hex(fields[3]));
    EXPECT_EQ(run.status, std::stoi(fields[0]));
    EXPECT_EQ(run.out, from_hex(fields[1]));
    // A tally that reaches the search bound now warns on standard error; reports are as
    // recorded.
    if (run.status != 0) {
      EXPECT_EQ(run.err, from_hex(fields[2]));
    }
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace ectally
