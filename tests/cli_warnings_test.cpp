// The command line's warnings of mistakes that would otherwise pass in silence, as a real
// subprocess: each mistake with its exact warnings on standard error, while the status and the
// result on standard output stay those of the command without warnings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ectally_proof.h"
#include "tests/election_fixture.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::run_cli;
using testing::take;

// Checks that the warnings only add lines to standard error. Each case pairs a command holding a
// mistake with a second command whose status and output it must share, and gives the exact
// warnings expected. The fixture makes a new election and a folder of its own for each test,
// filled with ballots of kOptions options, so that a text can be given inline, as "@" and a path,
// or as a path with the "@" forgotten. The last test covers a mistake that ends in a library error
// instead of a result.
constexpr int kOptions = 5;

// The same ballots are kept both in memory and in files, so a command reading a file can be
// compared with one given the text itself.
class CommandLineWarnings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only radix-64 digits in the folder's name: a path read as a text is then a number.
    char pattern[] = "/tmp/ectallywarnings/XXXXXX";
    // mkdtemp creates only the last folder of the path, so its parent must exist first. It
    // replaces the six X's in place, which is why pattern is a writable array and dir_ is set
    // after the call.
    std::filesystem::create_directories("/tmp/ectallywarnings");
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A record's ballots file: each line a ballot and its proof.
    for (int choice : {1, 4}) {
      char* ballot = nullptr;
      char* proof = nullptr;
      // The library allocates both strings and the caller gives them back with ectally_free, after
      // they have been copied into the members below.
      ASSERT_EQ(ectally_enc_proved(election_.params().c_str(), election_.joint_key().c_str(),
                                   choice, kOptions, &ballot, &proof, nullptr),
                ECTALLY_OK);
      ballots_ += std::string(ballot) + "\n";
      record_ballots_ += std::string(ballot) + " " + proof + "\n";
      ectally_free(ballot);
      ectally_free(proof);
    }
    // write() builds its path from dir_, so the files can only be made once the folder exists.
    write("ballots", ballots_);
    write("record-ballots", record_ballots_);
    write("empty", "");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a child process opens it.
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // With 2 here, the partial decryptions of all trustees for 5 options come to 2 * 5 * 2 = 20
  // tokens, the number that the 4-option tally below reports.
  testing::Election election_{2};
  std::string dir_, ballots_, record_ballots_;
};

TEST_F(CommandLineWarnings, EachMistakeIsNamedAndTheResultStaysAsItWas) {
  const std::string n = std::to_string(kOptions);
  const std::string at_ballots = "@" + path("ballots");
  const std::string& params = election_.params();
  const std::string aggregate = take(::addec(ballots_.c_str(), kOptions));
  // Token 22 of the record's ballots file is the second scalar of the first ballot's proof,
  // which stands where a parity would.
  const std::string scalar =
      testing::split_on_space(record_ballots_.substr(0, record_ballots_.find('\n')))[21];
  // The warning quotes at most 24 characters of a token. A longer one is cut and gets "..." after
  // its closing quote; a shorter one is quoted whole.
  const std::string stray = "\"" + scalar.substr(0, 24) + (scalar.size() > 24 ? "\"...)" : "\")");
  const std::string w = "ectally: warning: ";
  struct Case {
    const char* mistake;
    std::vector<std::string> args;
    std::vector<std::string> same_as;  // the command whose status and output it must give
    std::string err;
  };
  // The token counts follow from four tokens per option in a ballot or aggregate, every second one
  // a parity: 20 for 5 options, 16 for 4. A record line adds 24 proof tokens to its ballot, so two
  // lines hold 2 * 44 = 88, which leaves 8 over after four ballots. Partials take two tokens per
  // option, so 20 do not divide by the 8 of a 4-option tally. 4294967301 is 2^32 + 5, hence read
  // as 5.
  const Case cases[] = {
      {"a record's ballots file, each ballot with its proof",
       {"addec", "@" + path("record-ballots"), n},
       {"addec", record_ballots_, n},
       w + "ballots: 88 tokens are not a whole number of 5-option ballots (20 tokens each)\n" + w +
           "ballots: token 22 (" + stray +
           " stands where a parity belongs and is neither 0 nor 1\n"},
      {"an option count in words",
       {"addec", at_ballots, "five"},
       {"addec", ballots_, "0"},
       w + "option count 'five' is not a decimal number; read as 0\n"},
      {"an option count with a letter after it",
       {"addec", at_ballots, "5x"},
       {"addec", ballots_, "5"},
       w + "option count '5x' is not a decimal number; read as 5\n"},
      {"an option count of 0",
       {"addec", at_ballots, "0"},
       {"addec", ballots_, "0"},
       w + "option count '0' is outside 1 to 2147483647; read as 0\n"},
      {"an option count of -1",
       {"addec", at_ballots, "-1"},
       {"addec", ballots_, "-1"},
       w + "option count '-1' is outside 1 to 2147483647; read as -1\n"},
      {"an option count past 32 bits",
       {"addec", at_ballots, "4294967301"},
       {"addec", ballots_, "5"},
       w + "option count '4294967301' is outside 1 to 2147483647; read as 5\n"},
      {"swapped arguments",
       {"addec", n, at_ballots},
       {"addec", n, "0"},
       w + "option count '" + at_ballots + "' is not a decimal number; read as 0\n"},
      {"a file name without its @",
       {"addec", path("ballots"), n},
       {"addec", path("ballots"), n},
       w + "ballots: '" + path("ballots") + "' names a file but is read as the text itself; '@" +
           path("ballots") + "' reads the file\n" + w +
           "ballots: 1 token is not a whole number of 5-option ballots (20 tokens each)\n"},
      {"an empty text", {"addec", "", n}, {"addec", " ", n}, w + "ballots: the text is empty\n"},
      {"a tally of empty files",
       {"tally", "@" + path("empty"), "@" + path("empty"), "@" + path("empty"), n},
       {"tally", "", "", "", n},
       w + "params: the text is empty\n" + w + "aggregate: the text is empty\n" + w +
           "partials: the text is empty\n"},
      {"a tally of an aggregate of another option count",
       {"tally", params, aggregate, election_.partials(aggregate, election_.everyone()), "4"},
       {"tally", params, aggregate, election_.partials(aggregate, election_.everyone()), "4"},
       w + "aggregate: 20 tokens are not one 4-option aggregate (16 tokens)\n" + w +
           "partials: 20 tokens are not a whole number of 4-option partial decryptions (8 tokens "
           "each)\n" +
           w +
           "no count below 100000 was found for options 1, 2, 3, 4 (written as 100000): a "
           "trustee's partial decryption is missing or repeated, or the inputs do not belong "
           "together\n"},
      {"no mistake: a public line with a line feed after it",
       {"combpk", params, election_.shares()[0].public_line + "\n"},
       {"combpk", params, election_.shares()[0].public_line},
       ""},
      {"the parameters where the public lines belong",
       {"combpk", params, params},
       {"combpk", params, params},
       w + "public_lines: 4 tokens are not a whole number of public lines (6 tokens each)\n"},
      {"a joint key where the parameters belong",
       {"combpk", election_.joint_key(), election_.shares()[0].public_line},
       {"combpk", election_.joint_key(), election_.shares()[0].public_line},
       w + "params: 6 tokens are not a parameter string (4 tokens)\n"},
  };
  // Only the status and the output are compared with the second command. Its own standard error is
  // not looked at, because it may warn too, as the record's ballots given inline do not fit the
  // option count either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mistake);
    const auto run = run_cli(c.args);
    const auto plain = run_cli(c.same_as);
    EXPECT_EQ(run.status, plain.status);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// A forgotten "@" before a file of public lines ends in the library's report, word for word,
// and one more line that names the argument and the token.
TEST_F(CommandLineWarnings, ACombpkReportNamesTheTokenAfterIt) {
  // The path itself is passed as the text, without the "@", so combpk takes it for one token
  // instead of reading the public line in the file.
  const std::string file = path("public_lines");
  write("public_lines", election_.shares()[0].public_line);
  const auto run = run_cli({"combpk", election_.params(), file});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Slashes and letters are radix-64 digits, so the first character refused is the '_' of
  // "public_lines". It lies past the 24 characters quoted: "/tmp/ectallywarnings/" takes 21 of
  // them and the folder's random name the other 3. The warning about the file name comes before
  // the library's report, and no warning about the number of tokens is expected.
  EXPECT_EQ(run.err, "ectally: warning: public_lines: '" + file +
                         "' names a file but is read as the text itself; '@" + file +
                         "' reads the file\n" + testing::kInputFormatReport +
                         "ectally: public_lines: token 1 (\"" + file.substr(0, 24) +
                         "\"...): '_' is not a radix-64 digit\n");
}

// The warnings quote a file name or a token with its control bytes escaped, on one line, and
// leave the result as it was.
TEST_F(CommandLineWarnings, AWarningShowsTheControlBytesOfWhatItQuotes) {
  // White space only: the name read as a text is still one radix-64 token.
  const std::string named = path("ballots\t\n");
  write("ballots\t\n", ballots_);
  const std::string shown = path("ballots") + "\\x09\\x0a";
  const std::string w = "ectally: warning: ";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> same_as;
    std::string err;
  } cases[] = {
      {{"addec", named, "1"},
       {"addec", path("ballots"), "1"},
       w + "ballots: '" + shown + "' names a file but is read as the text itself; '@" + shown +
           "' reads the file\n" + w +
           "ballots: 1 token is not a whole number of 1-option ballots (4 tokens each)\n"},
      {{"addec", "AAAA 0 AAAB \x1b[2J\x7f\xff", "1"},
       {"addec", "AAAA 0 AAAB 2", "1"},
       w + "ballots: token 4 (\"\\x1b[2J\\x7f\\xff\") stands where a parity belongs and is "
           "neither 0 nor 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto run = run_cli(c.args);
    const auto plain = run_cli(c.same_as);
    EXPECT_EQ(run.status, plain.status);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace ectally
