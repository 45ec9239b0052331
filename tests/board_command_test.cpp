// `ectally board` as a real subprocess: what it refuses and leaves alone, that the record's texts
// reach the page only escaped, and that the lookup's index holds each cast ballot's code in
// the order of the box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "record/record.h"
#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

// A failed stat of whatever cause counts as absent, not just a missing file.
bool exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

// Each test stages an election of its own in a fresh temporary folder. `out_` is only named here,
// never created, so finding it afterwards means that the command made it.
class BoardCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    election_ = stage_election(folder_.path(), Stage::kCounted, 3, 2, 5);
    out_ = folder_.path() + "/site";
  }
  TempFolder folder_;
  StagedElection election_;
  std::string out_;
};

TEST_F(BoardCommand, RefusesWhatItMustAndWritesNothing) {
  const std::string foreign = folder_.path() + "/foreign";
  ::mkdir(foreign.c_str(), 0755);
  write_file(foreign + "/notes.txt", "mine\n");
  const std::string tampered = folder_.path() + "/tampered";
  ::mkdir(tampered.c_str(), 0755);
  // Every file is copied byte for byte except the tally, so the failure reported below has to name
  // the tally.
  for (const auto& [name, bytes] : folder_files(election_.record))
    write_file(tampered + "/" + name, name == "tally" ? "9 9 9\n" : bytes);
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    // An empty string is found at position 0 of any text, so a case with no message checks only
    // the status and the silent standard output.
    std::string message;  // a part of standard error
    // A path that must not exist after the run; empty skips the check.
    std::string untouched;
  } cases[] = {
      {"no --out", {"board", election_.record}, 1, "--out DIR", ""},
      {"two folders", {"board", election_.record, "x", "--out", out_}, 1, "", out_},
      {"no record", {"board", folder_.path() + "/none", "--out", out_}, 1, "cannot read", out_},
      {"a record that does not verify",
       {"board", tampered, "--out", out_},
       4,
       "does not verify: tally: ",
       out_},
      {"a folder that is no board",
       {"board", election_.record, "--out", foreign},
       2,
       "is not empty and holds no board written by ectally board: nothing written",
       foreign + "/index.html"},
  };
  // The cases share `out_`, so one that wrote there would also fail the later ones. The run with
  // --unverified creates `out_` and therefore has to come after this loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::Run run = run_cli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (!c.untouched.empty()) {
      EXPECT_FALSE(exists(c.untouched));
    }
  }
  EXPECT_EQ(read_file(foreign + "/notes.txt"), "mine\n");

  // Asked for, a board of the record that does not verify says so before anything else.
  const testing::Run run = run_cli({"board", tampered, "--out", out_, "--unverified"});
  // The status is 4 as in the refused run, though this time the page is written: a caller can't
  // take the board's presence for a verified record.
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("the board says so at its top"), std::string::npos) << run.err;
  const std::string page = read_file(out_ + "/index.html");
  const std::size_t warning = page.find("id=\"unverified\">This record does not verify: tally: ");
  EXPECT_NE(warning, std::string::npos);
  EXPECT_LT(warning, page.find("<h1>"));
}

TEST_F(BoardCommand, EscapesTheRecordsTextsIntoThePage) {
  // Holds all five characters that the page must escape: both angle brackets, the ampersand and
  // both kinds of quote.
  const std::string label = "<script>alert(1)</script> & \"quoted\" 'single' <img src=x>";
  write_file(election_.record + "/label", label + "\n");
  const testing::Run run = run_cli({"board", election_.record, "--out", out_});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = read_file(out_ + "/index.html");
  const std::string escaped =
      "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quoted&quot; &#39;single&#39; "
      "&lt;img src=x&gt;";
  EXPECT_NE(page.find("<h1>" + escaped + "</h1>"), std::string::npos);
  EXPECT_NE(page.find("<title>" + escaped + ": results</title>"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // No script or style of its own: the policy allows only the folder's files.
  EXPECT_NE(page.find("content=\"default-src 'self'\""), std::string::npos);
  // Matches only a bare tag, so a script element with attributes, such as a src, is still allowed.
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<style"), std::string::npos);
  EXPECT_EQ(page.find("style=\""), std::string::npos);
  // Escaping belongs to the page alone: the board's copy of the record keeps the label's raw
  // bytes.
  EXPECT_EQ(read_file(out_ + "/record/label"), label + "\n");
}

TEST_F(BoardCommand, IndexHoldsEveryCastCodeInOrderAndARunAgainReplacesTheBoard) {
  ASSERT_EQ(run_cli({"board", election_.record, "--out", out_}).status, 0);
  std::string expected = "globalThis.ectallyBallotIndex = {\"cast\": [";
  // The separator goes before each code, so no comma trails the last: codes A and B give [, a line
  // "A", a line "B" and then the closing ].
  for (std::size_t i = 0; i < election_.ballot_lines.size(); ++i)
    expected += std::string(i == 0 ? "\n\"" : ",\n\"") +
                record::ballot_code_of_line(election_.ballot_lines[i]) + "\"";
  expected += "\n], \"audited\": [\n]};\n";
  EXPECT_EQ(read_file(out_ + "/ballot-index.js"), expected);

  // A file of the record that is gone goes from the board written again, over the first.
  write_file(election_.record + "/extra", "x\n");
  ASSERT_EQ(run_cli({"board", election_.record, "--out", out_}).status, 0);
  // Shows that the extra file did reach the first board, without which its absence after the
  // second run would prove nothing.
  EXPECT_TRUE(exists(out_ + "/record/extra"));
  ASSERT_EQ(::unlink((election_.record + "/extra").c_str()), 0);
  // The folder isn't empty this time either, but it holds a board, so it is replaced where the
  // foreign folder was refused.
  const testing::Run again = run_cli({"board", election_.record, "--out", out_});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.rfind("board of '", 0), 0u);
  EXPECT_FALSE(exists(out_ + "/record/extra"));
  EXPECT_EQ(read_file(out_ + "/ballot-index.js"), expected);
  // Finding the tally first shows that the list has entries, so the missing extra file isn't just
  // the result of an empty list.
  const std::string sums = read_file(out_ + "/record/SHA256SUMS");
  EXPECT_NE(sums.find("  tally\n"), std::string::npos);
  EXPECT_EQ(sums.find("extra"), std::string::npos);
}

}  // namespace
}  // namespace ectally::testing
