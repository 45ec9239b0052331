// The election's steps on a record folder: a whole election from the command line, the
// mistakes an operator makes (each named in one line with its file, line and token), steps
// run twice or out of order (refused, nothing changed) and the secret files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "ectally_audit.h"
#include "ectally_election.h"
#include "ectally_proof.h"
#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

// Without a line feed, find() gives npos and substr() returns the whole text, so a one-line or
// empty text comes back unchanged.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Counts line feeds, not lines: "a\nb" gives 1. A message that must be one line therefore has to
// end with its line feed to count as 1.
std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Runs the commands in the order the record demands: new, keygen for each trustee, open, vote,
// add, close, decrypt for each trustee, tally, verify. Each step reads what the earlier ones left
// in the folder, so the steps use ASSERT: after one failure, the later results would say nothing.
TEST(ElectionCommands, WholeElectionFromTheShellVerifies) {
  TempFolder folder;
  const std::string record = folder.path() + "/record";
  // No trustee count is given here, so the two keys made below are the ones the election opens
  // with.
  ASSERT_EQ(run_cli({"election", "new", record, "--options", "3", "--label", "Board"}).status, 0);
  for (const char* k : {"1", "2"})
    ASSERT_EQ(
        run_cli({"trustee", "keygen", record, k, "--secret", folder.path() + "/s" + k}).status, 0);
  ASSERT_EQ(run_cli({"election", "open", record}).status, 0);
  std::string ballots;
  std::string code;
  // Three voters choose option 1 once and option 3 twice, which is the "1 0 2" the tally must
  // print. The third types a line feed after the digit and the others do not, so both ways of
  // ending the input go through a real vote.
  for (const char* choice : {"1", "3", "3\n"}) {
    const testing::Run vote = run_cli({"vote", record}, choice);
    ASSERT_EQ(vote.status, 0) << vote.err;
    // Standard output carries the ballot line with its line feed, so the outputs joined together
    // are already a valid input for the add step. The code for the voter goes to standard error
    // and stays out of it.
    ballots += vote.out;
    // rfind with position 0 looks for a match at the very start, so this is a prefix test. The
    // prefix is 13 characters long, which is why the 64-character code is cut from offset 13
    // below.
    ASSERT_EQ(vote.err.rfind("ballot code: ", 0), 0u) << vote.err;
    code = vote.err.substr(13, 64);
  }
  // The "-" stands for standard input, where all three ballots arrive at once.
  const testing::Run added = run_cli({"ballot-box", "add", record, "-"}, ballots);
  ASSERT_EQ(added.status, 0) << added.err;
  // The add step reports one line for each ballot it was given.
  EXPECT_EQ(line_count(added.out), 3u);
  EXPECT_EQ(run_cli({"ballot-box", "find", record, code}).out, "ballots line 3\n");
  ASSERT_EQ(run_cli({"election", "close", record}).status, 0);
  for (const char* k : {"1", "2"})
    ASSERT_EQ(
        run_cli({"trustee", "decrypt", record, k, "--secret", folder.path() + "/s" + k}).status, 0);
  const testing::Run counted = run_cli({"election", "tally", record});
  EXPECT_EQ(counted.out, "1 0 2\n");
  EXPECT_NE(run_cli({"election", "status", record}).out.find("the record is complete"),
            std::string::npos);
  const testing::Run verified = run_cli({"verify", record});
  EXPECT_EQ(verified.status, 0) << verified.out;
}

// An election that every trustee decrypts, made with its trustee count: it opens only with
// every key, whatever the keys there are, and says before and after what a lost secret means.
TEST(ElectionCommands, AnElectionOfNTrusteesOpensOnlyWithAllNKeys) {
  TempFolder folder;
  const std::string record = folder.path() + "/record";
  // Returns the whole run instead of asserting, because the test uses it both for keys that must
  // be made and for trustee 4, who must be refused.
  const auto keygen = [&](const char* k) {
    return run_cli({"trustee", "keygen", record, k, "--secret", folder.path() + "/s" + k});
  };
  const testing::Run made =
      run_cli({"election", "new", record, "--options", "2", "--trustees", "3"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "election made in " + record +
                          ": 2 options, every one of 3 trustees decrypts (a secret file lost, "
                          "the election cannot be counted); next: 'ectally trustee keygen " +
                          record + " 1 --secret FILE' for each trustee\n");
  EXPECT_EQ(read_file(record + "/trustee-count"), "3\n");
  ASSERT_EQ(keygen("1").status, 0);
  // Taken after the first key is made, so that the refused open can be shown to leave every file
  // of the record byte for byte as it was.
  const auto before = folder_files(record);
  const testing::Run one = run_cli({"election", "open", record});
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(one.err,
            "ectally: 1 trustee has made a key of the 3 the election has (trustee-count): "
            "trustee 2, 3 must run 'ectally trustee keygen " +
                record + " 2 --secret FILE'; nothing changed\n");
  EXPECT_EQ(folder_files(record), before);
  ectally_error error{};
  char* summary = nullptr;
  // The same refusal through the C call: the text carries neither the "ectally: " prefix nor the
  // line feed that the command line puts round it.
  EXPECT_EQ(ectally_election_open(record.c_str(), &summary, &error), ECTALLY_E_STEP);
  // A C host is told the step and its C call, not a command.
  EXPECT_EQ(std::string(error.message),
            "1 trustee has made a key of the 3 the election has (trustee-count): trustee 2, 3 "
            "must run the keygen step (ectally_election_keygen); nothing changed");
  // With three trustees declared, 4 is the first number above the range, and the refusal must
  // quote the range and the file it comes from.
  const testing::Run above = keygen("4");
  EXPECT_EQ(above.status, 2);
  EXPECT_NE(above.err.find("trustee 4: this election has trustees 1 to 3 (trustee-count)"),
            std::string::npos)
      << above.err;
  const std::string status = run_cli({"election", "status", record}).out;
  EXPECT_NE(status.find("trustees: 1 key published of 3\nlost secret: a trustee's secret file is "
                        "the only copy of its secret: one lost, the election can never be "
                        "counted, for every trustee decrypts\n"),
            std::string::npos)
      << status;
  EXPECT_NE(status.find("next: 'ectally trustee keygen " + record + " 2 --secret FILE'\n"),
            std::string::npos)
      << status;
  // Keys 2 and 3 complete the set of three, so the open that was refused above must now succeed on
  // the same record.
  ASSERT_EQ(keygen("2").status, 0);
  ASSERT_EQ(keygen("3").status, 0);
  const testing::Run opened = run_cli({"election", "open", record});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.out.find("the joint key of 3 trustees"), std::string::npos) << opened.out;
  // Open, not yet counted: the record's trustee count already holds.
  const testing::Run verified = run_cli({"verify", record});
  EXPECT_NE(verified.out.find("ok    trustee count: the keys of all 3 trustees it declares\n"),
            std::string::npos)
      << verified.out;

  // The same through the options of the C call; a count out of range or a size this ectally
  // does not know is the caller's mistake.
  ectally_election_options options{};
  // The caller states the size of the struct it was built with, and the call checks it. The braces
  // above set every other field to zero, so a field not assigned here counts as not given.
  options.size = sizeof options;
  options.option_count = 2;
  // The count is the one thing wrong in this first call. Each call that follows puts the last
  // fault right and brings in one of its own, so a refusal can be traced to a single cause.
  options.trustee_count = 1001;
  const std::string other = folder.path() + "/other";
  EXPECT_EQ(ectally_election_new_with(other.c_str(), &options, &error), ECTALLY_E_ARGUMENT);
  options.trustee_count = 2;
  // One byte short of the real size, with a valid trustee count again, so the size alone is
  // refused.
  options.size = sizeof options - 1;
  EXPECT_EQ(ectally_election_new_with(other.c_str(), &options, &error), ECTALLY_E_ARGUMENT);
  EXPECT_EQ(ectally_election_new_with(other.c_str(), nullptr, &error), ECTALLY_E_NULL_ARGUMENT);
  options.size = sizeof options;
  // The same path as in the three refused calls: it works now only if none of them left anything
  // in that folder.
  ASSERT_EQ(ectally_election_new_with(other.c_str(), &options, &error), ECTALLY_OK);
  EXPECT_EQ(read_file(other + "/trustee-count"), "2\n");
  // No label was set in the options, and the record then has no label file at all, not an empty
  // one.
  EXPECT_FALSE(std::filesystem::exists(other + "/label"));
}

// Each command word must answer --help with status 0 and with its own usage line at the very start
// of standard output; the general help must name the commands in full.
TEST(ElectionCommands, EveryWordHasItsHelp) {
  for (const char* word : {"election", "trustee", "vote", "ballot-box"}) {
    const testing::Run help = run_cli({word, "--help"});
    EXPECT_EQ(help.status, 0) << word;
    EXPECT_EQ(help.out.rfind(std::string("usage: ectally ") + word, 0), 0u) << help.out;
  }
  EXPECT_NE(run_cli({"--help"}).out.find("ectally election new FOLDER"), std::string::npos);
}

// "--help" after a step shows that step alone; after no step, or an unknown one, the word's.
TEST(ElectionCommands, HelpAfterAStepIsThatStepsHelp) {
  // Each row gives the words typed, the exact first line expected and a text that must not appear.
  // The left-out text "-" means there is nothing to look for: an unknown step gets the help of the
  // whole word, which covers all its steps.
  const struct {
    std::vector<std::string> words;
    std::string first_line;
    std::string left_out;  // another step's synopsis, which must not be shown
  } cases[] = {
      {{"election", "new", "--help"},
       "usage: ectally election new FOLDER --options N [--label TEXT]",
       "ectally election close"},
      {{"election", "tally", "record", "-h"},
       "usage: ectally election tally FOLDER",
       "ectally election new"},
      {{"trustee", "keygen", "--help"},
       "usage: ectally trustee keygen FOLDER K --secret FILE",
       "ectally trustee decrypt"},
      {{"ballot-box", "find", "--help"},
       "usage: ectally ballot-box find FOLDER CODE",
       "ectally ballot-box add"},
      {{"election", "nonsense", "--help"}, "usage: ectally election STEP FOLDER ...", "-"},
  };
  for (const auto& c : cases) {
    const testing::Run help = run_cli(c.words);
    EXPECT_EQ(help.status, 0) << c.first_line;
    // Help that was asked for goes to standard output, and standard error must stay empty.
    EXPECT_EQ(help.err, "") << c.first_line;
    EXPECT_EQ(first_line(help.out), c.first_line);
    EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos) << help.out;
    if (c.left_out != "-") {
      EXPECT_EQ(help.out.find(c.left_out), std::string::npos) << help.out;
    }
  }
  // Compared in full, so an unknown step cannot get a help text of its own that merely starts like
  // the word's.
  EXPECT_EQ(run_cli({"election", "nonsense", "--help"}).out, run_cli({"election", "--help"}).out);
}

// The choice as `ectally vote` reads it from standard input: digits 1 to the option count on
// the first line, nothing else; a refusal never shows what was typed.
TEST(ElectionCommands, VoteReadsTheTypedChoiceAndNeverShowsIt) {
  TempFolder folder;
  // Three options and one trustee: 1 to 3 are the valid choices, and 4 is the first one above
  // them.
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 3, 1);
  const struct {
    // The row with a NUL byte gives its length, 2, because a string built from the plain literal
    // would end at the NUL and become the valid choice "2". The carriage return rows show where
    // one is accepted: before the line feed or at the end of the input, but not in the middle as
    // in "2\r3\n".
    std::string typed;
    bool cast;
  } cases[] = {
      {"1", true},
      {"3\n", true},
      {"2\r\n", true},
      {"2\r", true},
      // A second line is refused, not dropped.
      {"1\nrest\n", false},
      {"", false},
      {"\n", false},
      {"0", false},
      {"03", false},
      {"4", false},
      {"-1", false},
      {" 2", false},
      {"2 ", false},
      {"2\r3\n", false},
      {std::string("2\0", 2), false},
      {"1234567", false},
      {"9999999999", false},
      {"seven7", false},
      {std::string(40, '2'), false},
  };
  for (const auto& c : cases) {
    const testing::Run vote = run_cli({"vote", election.record}, c.typed);
    // A refused choice ends with status 2. The typed text may appear in this test's own failure
    // message; it is the program's output that must not show it.
    EXPECT_EQ(vote.status, c.cast ? 0 : 2) << "typed \"" << c.typed << "\": " << vote.err;
    if (c.cast) continue;
    // Nothing may reach standard output on a refusal, since a voter's output is passed on as a
    // ballot line.
    EXPECT_EQ(vote.out, "") << c.typed;
    EXPECT_EQ(line_count(vote.err), 1u) << vote.err;
    // Cuts off the program's name, so the search below covers the message from its first colon on.
    const std::string shown = vote.err.substr(vote.err.find(':'));
    // Looks for a part only when this row typed it. Single characters such as "4" have no entry
    // here, so for those rows the loop checks nothing.
    for (const char* part : {"seven", "1234567", "-1", "03"})
      if (c.typed.find(part) != std::string::npos) {
        EXPECT_EQ(shown.find(part), std::string::npos) << vote.err;
      }
  }
  // The library's range check takes every 32-bit choice.
  for (const std::int32_t choice : {INT32_MIN, -1, 0, 4, INT32_MAX}) {
    char* line = nullptr;
    char* code = nullptr;
    ectally_error error{};
    EXPECT_EQ(ectally_election_vote(election.record.c_str(), choice, &line, &code, &error),
              ECTALLY_E_ARGUMENT)
        << choice;
    // The number is searched for as decimal text, so for the choices 0 and 4 the message may not
    // contain that digit anywhere, not even in a range it quotes.
    EXPECT_EQ(std::string(error.message).find(std::to_string(choice)), std::string::npos)
        << error.message;
    ectally_free(line);
    ectally_free(code);
  }
}

// One mistake of an operator: the record at a stage, something done to it, the command line
// and its standard input; the line on standard error must hold each of `named`.
struct Mistake {
  // Shown as the trace of a failure, since all the rows run through the same loop.
  const char* what;
  Stage stage;
  // Runs after the record has reached its stage and before the command. nullptr makes an empty
  // function, which the loop tests for, as calling one would throw; it means the record is used as
  // it stands.
  std::function<void(const StagedElection&, const std::string& folder)> prepare;
  // Built late, from the staged election, because the paths of the temporary folder are not known
  // when the table is made. Unlike prepare it is called without a test, so every row must give
  // one.
  std::function<std::vector<std::string>(const StagedElection&, const std::string& folder)> words;
  std::string input;
  // Each part is looked for by itself, so their order is not checked, but all of them must stand
  // in the first line of standard error.
  std::vector<std::string> named;
};

// Makes a second election with 3 options and one trustee under folder/other, and returns one
// ballot made for it, on one thread and without a line feed. The caller creates folder/other
// before the call.
std::string other_election_ballot(const std::string& folder) {
  const StagedElection other = stage_election(folder + "/other", Stage::kOpen, 3, 1);
  return make_ballot_lines(other.record, 1, 3, 1)[0];
}

// Every row gets its own folder and record, so a row can spoil files freely. The checks common to
// all rows, such as the prefix, the number of lines and that no secret is shown, are in the loop
// after the table; a row gives only what its own message must name.
TEST(ElectionCommands, EachMistakeIsNamedInOneLine) {
  const std::vector<Mistake> mistakes = {
      {"a ballot of an election with another option count",
       Stage::kOpen,
       [](const StagedElection&, const std::string& f) {
         std::filesystem::create_directory(f + "/other");
         // A real ballot of the wrong election, so that its length is what gives it away: with 3
         // options it has 56 tokens, where a ballot of this 2-option record has 41. The message
         // must give both numbers.
         write_file(f + "/wrong.txt", other_election_ballot(f) + "\n");
       },
       [](const StagedElection& e, const std::string& f) {
         return std::vector<std::string>{"ballot-box", "add", e.record, f + "/wrong.txt"};
       },
       "",
       {"wrong.txt line 1: ", "56 tokens from token 1", "2-option election", "has 41"}},
      {"the folder and the trustee number swapped",
       Stage::kNew,
       nullptr,
       [](const StagedElection& e, const std::string& f) {
         // The record's path stands where the trustee's number belongs and "1" where the folder
         // does. The message must name the swap, not just a folder that is not found.
         return std::vector<std::string>{"trustee", "keygen", "1", e.record, "--secret", f + "/s"};
       },
       "",
       {"\"1\" stands where the folder belongs"}},
      {"a file name where the ballot line belongs",
       Stage::kOpen,
       nullptr,
       [](const StagedElection& e, const std::string&) {
         // No file is named, so the ballots are read from standard input, where the row's input
         // holds a file name instead of a ballot. The message quotes that one token back.
         return std::vector<std::string>{"ballot-box", "add", e.record};
       },
       "ballots.txt\n",
       {"standard input line 1: 1 token from token 1 (\"ballots.txt\")"}},
      {"an empty ballot file from a vote that failed",
       Stage::kOpen,
       [](const StagedElection&, const std::string& f) { write_file(f + "/empty.txt", ""); },
       [](const StagedElection& e, const std::string& f) {
         return std::vector<std::string>{"ballot-box", "add", e.record, f + "/empty.txt"};
       },
       "",
       {"empty.txt: an empty file"}},
      {"an empty key proof from a keygen that failed",
       Stage::kKeys,
       [](const StagedElection& e, const std::string&) {
         // Trustee 2's key itself stays in place and only its proof is emptied, so the message
         // must point to the proof file.
         write_file(e.record + "/trustee-2.key-proof", "");
       },
       [](const StagedElection& e, const std::string&) {
         return std::vector<std::string>{"election", "open", e.record};
       },
       "",
       {"trustee-2.key-proof: an empty file"}},
      {"a published key share that still holds its secret line",
       Stage::kKeys,
       [](const StagedElection& e, const std::string&) {
         const std::string name = e.record + "/trustee-2.public";
         write_file(name, read_file(name) + read_file(e.secrets[1]));
       },
       [](const StagedElection& e, const std::string&) {
         return std::vector<std::string>{"election", "open", e.record};
       },
       "",
       {"trustee-2.public line 2: ", "still holds its secret line"}},
      {"one trustee's key copied as another's",
       Stage::kKeys,
       [](const StagedElection& e, const std::string&) {
         // Both files are copied, so the key and its proof still fit each other. What is wrong is
         // that the proof was made for trustee 1, and the message therefore names the proof and
         // not the key.
         for (const char* kind : {".public", ".key-proof"})
           write_file(e.record + "/trustee-2" + kind, read_file(e.record + "/trustee-1" + kind));
       },
       [](const StagedElection& e, const std::string&) {
         return std::vector<std::string>{"election", "open", e.record};
       },
       "",
       {"trustee-2.key-proof line 1: "}},
      {"a secret file holding the whole key share",
       Stage::kClosed,
       [](const StagedElection& e, const std::string& f) {
         write_file(f + "/share",
                    read_file(e.record + "/trustee-1.public") + read_file(e.secrets[0]));
         // A file that others may read is refused for its mode, as a later row shows. Closing it
         // to them here leaves the second line as the one thing wrong.
         chmod((f + "/share").c_str(), 0600);
       },
       [](const StagedElection& e, const std::string& f) {
         return std::vector<std::string>{"trustee", "decrypt",  e.record,
                                         "1",       "--secret", f + "/share"};
       },
       "",
       {"share line 2: a second line"}},
      {"another trustee's secret",
       Stage::kClosed,
       nullptr,
       [](const StagedElection& e, const std::string&) {
         // Trustee 1's file is valid in itself, so the mistake shows only when it is held against
         // trustee 2's published key. The message names both files.
         return std::vector<std::string>{"trustee", "decrypt",  e.record,
                                         "2",       "--secret", e.secrets[0]};
       },
       "",
       {"secret-1: not the secret of trustee 2", "trustee-2.public"}},
      {"a trustee missing at the tally",
       Stage::kDecrypted,
       nullptr,
       [](const StagedElection& e, const std::string&) {
         // The stage has three trustees, of whom all but the last have decrypted, so the missing
         // one is trustee 3.
         return std::vector<std::string>{"election", "tally", e.record};
       },
       "",
       {"trustee 3 has not decrypted", "trustee-3.partial is missing"}},
      {"a ballot for a closed box",
       Stage::kClosed,
       [](const StagedElection& e, const std::string& f) {
         // This ballot is already in the box, so it is both late and a repeat. The row fixes which
         // of the two the operator is told: that the box is closed.
         write_file(f + "/late.txt", e.ballot_lines[0] + "\n");
       },
       [](const StagedElection& e, const std::string& f) {
         return std::vector<std::string>{"ballot-box", "add", e.record, f + "/late.txt"};
       },
       "",
       {"late.txt line 1: ", "the ballot box is closed"}},
      {"a ballot line with a CRLF ending",
       Stage::kOpen,
       nullptr,
       [](const StagedElection& e, const std::string&) {
         // The input is two short tokens and no ballot at all, yet the expected message is about
         // the line ending, so that check must come before the count of the tokens.
         return std::vector<std::string>{"ballot-box", "add", e.record, "-"};
       },
       "AAAA BBBB\r\n",
       {"standard input line 1: ends with CR"}},
      {"a record file with a CRLF ending",
       Stage::kKeys,
       [](const StagedElection& e, const std::string&) {
         std::string params = read_file(e.record + "/params");
         // Puts the carriage return at index size() - 1, just before the final line feed, which
         // turns "...\n" into "...\r\n". The file must not be empty, or the index would wrap
         // round.
         params.insert(params.size() - 1, "\r");
         write_file(e.record + "/params", params);
       },
       [](const StagedElection& e, const std::string&) {
         return std::vector<std::string>{"election", "open", e.record};
       },
       "",
       {"params line 1: ends with CR"}},
      {"a ballot line with a token that is no radix-64",
       Stage::kOpen,
       [](const StagedElection& e, const std::string& f) {
         std::string line = make_ballot_lines(e.record, 1, 2, 1)[0];
         // Replaces two characters with two others, so the number and the length of the tokens
         // stay right and the "#" is the only fault left to find.
         line.replace(0, 2, "A#");
         write_file(f + "/bad.txt", line + "\n");
       },
       [](const StagedElection& e, const std::string& f) {
         return std::vector<std::string>{"ballot-box", "add", e.record, f + "/bad.txt"};
       },
       "",
       {"bad.txt line 1: ", "token 1 (\"A#", "radix-64 alphabet"}},
      {"a secret file others may read",
       Stage::kClosed,
       [](const StagedElection& e, const std::string&) { chmod(e.secrets[0].c_str(), 0644); },
       [](const StagedElection& e, const std::string&) {
         // Mode 0644 lets the group and everyone else read the file, and the refusal must quote
         // that mode. The secret is the right one for trustee 1, so nothing else is wrong.
         return std::vector<std::string>{"trustee", "decrypt",  e.record,
                                         "1",       "--secret", e.secrets[0]};
       },
       "",
       {"secret-1: others may read or change it (mode 0644)"}},
      {"a ballot twice in the box, put there by hand",
       Stage::kBallots,
       [](const StagedElection& e, const std::string&) {
         write_file(e.record + "/ballots",
                    read_file(e.record + "/ballots") + e.ballot_lines[0] + "\n");
       },
       [](const StagedElection& e, const std::string&) {
         return std::vector<std::string>{"election", "close", e.record};
       },
       "",
       {"ballots line 3: the same ballot as line 1, which would be counted twice"}},
      {"a ballot twice in the box, after a ballot spoiled by hand",
       Stage::kBallots,
       [](const StagedElection& e, const std::string&) {
         // The spoiled ballot stands before the repeat: the repeat is named all the same.
         std::string second = e.ballot_lines[1];
         // Changes the first character whatever it was: an "x" becomes "y" and anything else
         // becomes "x". Both are radix-64 characters, so the token is still well formed but no
         // longer the one that was made.
         second[0] = second[0] == 'x' ? 'y' : 'x';
         write_file(e.record + "/ballots",
                    e.ballot_lines[0] + "\n" + second + "\n" + e.ballot_lines[0] + "\n");
       },
       [](const StagedElection& e, const std::string&) {
         return std::vector<std::string>{"election", "close", e.record};
       },
       "",
       {"ballots line 3: the same ballot as line 1, which would be counted twice"}},
      {"a trustee's secret file lost before it decrypts",
       Stage::kClosed,
       [](const StagedElection& e, const std::string&) { std::filesystem::remove(e.secrets[0]); },
       [](const StagedElection& e, const std::string&) {
         // The file is gone before the command runs. The message must give the system's reason and
         // also say what the loss means for the election.
         return std::vector<std::string>{"trustee", "decrypt",  e.record,
                                         "1",       "--secret", e.secrets[0]};
       },
       "",
       {"secret-1: No such file or directory (a trustee's secret file is the only copy of its "
        "secret: one lost, the election can never be counted, for every trustee decrypts)"}},
      {"a secret file named through a symbolic link",
       Stage::kClosed,
       [](const StagedElection& e, const std::string& f) {
         // The secret moves to a new name and a link to it takes its place, so the path still
         // leads to the right content. The link itself is what must be refused.
         std::filesystem::rename(e.secrets[0], f + "/kept");
         std::filesystem::create_symlink(f + "/kept", e.secrets[0]);
       },
       [](const StagedElection& e, const std::string&) {
         return std::vector<std::string>{"trustee", "decrypt",  e.record,
                                         "1",       "--secret", e.secrets[0]};
       },
       "",
       {"secret-1: a symbolic link: name the secret file itself"}},
      {"a secret file in a folder of the record",
       Stage::kNew,
       [](const StagedElection& e, const std::string&) {
         // Two folders deep, so a check that looked only at the secret's direct parent would not
         // notice the record above it.
         std::filesystem::create_directories(e.record + "/notes/old");
       },
       [](const StagedElection& e, const std::string&) {
         return std::vector<std::string>{"trustee", "keygen",   e.record,
                                         "1",       "--secret", e.record + "/notes/old/s"};
       },
       "",
       {"notes/old/s: inside the record folder, which is published"}},
      {"a secret file in the record through a linked folder",
       Stage::kNew,
       [](const StagedElection& e, const std::string& f) {
         std::filesystem::create_directory(e.record + "/notes");
         // The path f/vault/s lies outside the record as it is written and inside it once the link
         // is followed, so comparing the texts of the paths is not enough.
         std::filesystem::create_directory_symlink(e.record + "/notes", f + "/vault");
       },
       [](const StagedElection& e, const std::string& f) {
         return std::vector<std::string>{"trustee", "keygen",   e.record,
                                         "1",       "--secret", f + "/vault/s"};
       },
       "",
       {"vault/s: inside the record folder, which is published"}},
      {"an option count that is no number",
       Stage::kNew,
       nullptr,
       [](const StagedElection&, const std::string& f) {
         // The folder named is a new one, so the record staged for this row plays no part and the
         // option count is the only mistake.
         return std::vector<std::string>{"election", "new", f + "/fresh", "--options", "five"};
       },
       "",
       {"--options \"five\": not a whole number"}},
  };
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.what);
    TempFolder folder;
    const StagedElection election = stage_election(folder.path(), mistake.stage);
    std::vector<std::string> secrets;
    // Read before the row's own changes, because some rows delete, move or replace a secret file
    // and its text would be lost to the check at the end.
    for (const std::string& secret : election.secrets) secrets.push_back(read_file(secret));
    if (mistake.prepare) mistake.prepare(election, folder.path());
    const testing::Run run = run_cli(mistake.words(election, folder.path()), mistake.input);
    // Not compared with one number, since the table holds both refused steps and wrong command
    // lines, and the line count below depends on which of the two it is.
    EXPECT_NE(run.status, 0);
    const std::string line = first_line(run.err);
    EXPECT_EQ(line.rfind("ectally: ", 0), 0u) << run.err;
    for (const std::string& part : mistake.named)
      EXPECT_NE(line.find(part), std::string::npos) << "missing \"" << part << "\" in: " << run.err;
    // A refused step says it in one line; a wrong command line adds the hint.
    EXPECT_EQ(line_count(run.err), run.status == 1 ? 2u : 1u) << run.err;
    // Takes the first 44 characters, which is the secret without its line feed, so that a secret
    // quoted in the middle of a line is found as well. All the trustees' secrets are searched for,
    // not just the one the row uses.
    for (const std::string& secret : secrets)
      EXPECT_EQ(run.err.find(secret.substr(0, 44)), std::string::npos);
  }
}

// A step at a stage where it is done already, or where an earlier step is missing.
struct Untimely {
  // Shown as the trace of a failure.
  const char* what;
  Stage stage;
  // Makes the one C call that comes at the wrong time and returns its status. The loop owns the
  // error struct and reads the message from it afterwards.
  std::function<ectally_status(const StagedElection&, const std::string& folder, ectally_error*)>
      step;
};

// Adapts the C calls that take a record and hand back one text, which here are open, close and
// tally, to the form the table needs. The text is freed whatever the status, and only the status
// is passed on.
ectally_status text_call(ectally_status (*call)(const char*, char**, ectally_error*),
                         const StagedElection& e, ectally_error* error) {
  char* text = nullptr;
  const ectally_status status = call(e.record.c_str(), &text, error);
  ectally_free(text);
  return status;
}

// Each row is valid in everything but its time: the right secret, a free file name, a choice in
// range. The refusal must then be ECTALLY_E_STEP, and both the record and the folder round it must
// stay as they were.
TEST(ElectionSteps, AStepTwiceOrOutOfOrderIsRefusedAndChangesNothing) {
  const std::vector<Untimely> cases = {
      {"new twice", Stage::kKeys,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         // A folder that holds an election is a step done twice. A folder that holds other things
         // gets ECTALLY_E_ARGUMENT instead, so a host can tell the two apart.
         return ectally_election_new(e.record.c_str(), 2, "", error);
       }},
      {"keygen twice", Stage::kKeys,
       [](const StagedElection& e, const std::string& f, ectally_error* error) {
         // The secret goes to a name not yet in use, so the refusal comes from the key trustee 2
         // already has and not from an existing file.
         return ectally_election_keygen(e.record.c_str(), 2, (f + "/another").c_str(), error);
       }},
      {"keygen after open", Stage::kOpen,
       [](const StagedElection& e, const std::string& f, ectally_error* error) {
         // Trustee 4 has no key yet, the stage having made three, so this is not the row above
         // once more: it is the opened election that takes no further key.
         return ectally_election_keygen(e.record.c_str(), 4, (f + "/another").c_str(), error);
       }},
      {"open before any key", Stage::kNew,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         return text_call(ectally_election_open, e, error);
       }},
      {"open twice", Stage::kOpen,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         return text_call(ectally_election_open, e, error);
       }},
      {"vote before open", Stage::kKeys,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         // The vote hands back two texts, the ballot line and its code, so text_call does not fit,
         // and both are freed here.
         char *line = nullptr, *code = nullptr;
         const auto status = ectally_election_vote(e.record.c_str(), 1, &line, &code, error);
         ectally_free(line);
         ectally_free(code);
         return status;
       }},
      {"close an empty box", Stage::kOpen,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         return text_call(ectally_election_close, e, error);
       }},
      {"close twice", Stage::kClosed,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         return text_call(ectally_election_close, e, error);
       }},
      {"decrypt before close", Stage::kBallots,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         // The secret is trustee 1's own, so the box that is still open is the only reason to
         // refuse.
         return ectally_election_decrypt(e.record.c_str(), 1, e.secrets[0].c_str(), error);
       }},
      {"decrypt twice", Stage::kDecrypted,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         // At this stage every trustee but the last has decrypted, so trustee 1 is one of those
         // who are done.
         return ectally_election_decrypt(e.record.c_str(), 1, e.secrets[0].c_str(), error);
       }},
      {"tally before close", Stage::kBallots,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         return text_call(ectally_election_tally, e, error);
       }},
      {"tally twice", Stage::kCounted,
       [](const StagedElection& e, const std::string&, ectally_error* error) {
         return text_call(ectally_election_tally, e, error);
       }},
  };
  for (const Untimely& untimely : cases) {
    SCOPED_TRACE(untimely.what);
    TempFolder folder;
    const StagedElection election = stage_election(folder.path(), untimely.stage);
    // Two snapshots: the secret files lie in the outer folder beside the record, where a refused
    // keygen could leave its new file, and the record has its own.
    const auto before = folder_files(folder.path());
    const auto record_before = folder_files(election.record);
    ectally_error error{};
    EXPECT_EQ(untimely.step(election, folder.path(), &error), ECTALLY_E_STEP) << error.message;
    EXPECT_NE(std::string(error.message), "");
    EXPECT_EQ(folder_files(folder.path()), before);
    EXPECT_EQ(folder_files(election.record), record_before);
  }
}

// Covers who may read a secret file, that its text stays out of the published record, and the two
// places where keygen must not write one.
TEST(ElectionSteps, SecretFilesAreTheTrusteesAlone) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kKeys, 2, 2);
  // The word struct is needed because stat is also the name of the function called on the next
  // line.
  struct stat status {};
  ASSERT_EQ(stat(election.secrets[0].c_str(), &status), 0);
  // The mask keeps the nine permission bits and drops the file type. 0600 lets the owner read and
  // write and gives the group and others nothing.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::string secret = read_file(election.secrets[0]);
  // 44 characters and a line feed. Both this test and the one on operators' mistakes rely on this
  // when they search for the first 44.
  ASSERT_EQ(secret.size(), 45u);
  // The secret line is in no file of the record.
  for (const auto& [name, text] : folder_files(election.record))
    EXPECT_EQ(text.find(secret.substr(0, 44)), std::string::npos) << name;

  ectally_error error{};
  // An existing file is never overwritten, not even by a new trustee's key.
  write_file(folder.path() + "/taken", "notes\n");
  // The record has two trustees, so 3 is a number without a key, and the file that is already
  // there is the reason for the refusal.
  EXPECT_EQ(ectally_election_keygen(election.record.c_str(), 3, (folder.path() + "/taken").c_str(),
                                    &error),
            ECTALLY_E_ARGUMENT);
  EXPECT_EQ(read_file(folder.path() + "/taken"), "notes\n");
  // The refusal must also leave the record without a key for trustee 3, since a published key
  // whose secret was never saved could not be used to decrypt.
  EXPECT_FALSE(std::filesystem::exists(election.record + "/trustee-3.public"));
  // Nor is a secret kept in the published folder.
  EXPECT_EQ(ectally_election_keygen(election.record.c_str(), 3,
                                    (election.record + "/secret").c_str(), &error),
            ECTALLY_E_ARGUMENT);
  EXPECT_FALSE(std::filesystem::exists(election.record + "/secret"));
  // Neither half may be left behind by the second refusal: no secret inside the record and no
  // public key for it.
  EXPECT_FALSE(std::filesystem::exists(election.record + "/trustee-3.public"));
}

// Works out the code of the third ballot from its line, looks it up in the record, and then tries
// a code that no ballot has.
TEST(ElectionSteps, ABallotCodeFindsItsBallot) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kBallots, 2, 1, 3);
  char* code = nullptr;
  ectally_error error{};
  const std::string line = election.ballot_lines[2];
  // Finds the space that parts the ballot from its proof: the first eight tokens are the ballot of
  // this 2-option election. Each round moves to just after the next space, so the last step back
  // lands on the eighth. With one-letter tokens the spaces stand at 1, 3 and so on up to 15; the
  // loop ends at 16 and gives 15. The line must have at least eight spaces, or the search would
  // start again from the front.
  const std::size_t cut = [&] {
    std::size_t at = 0;
    for (int spaces = 0; spaces < 8; ++spaces) at = line.find(' ', at) + 1;
    return at - 1;
  }();
  // Takes the two parts without the space between them, which is why the proof starts at cut + 1.
  ASSERT_EQ(
      ectally_ballot_code(line.substr(0, cut).c_str(), line.substr(cut + 1).c_str(), &code, &error),
      ECTALLY_OK);
  char* where = nullptr;
  ASSERT_EQ(ectally_election_find(election.record.c_str(), code, &where, &error), ECTALLY_OK);
  EXPECT_EQ(take(where), "ballots line 3");
  std::string unknown(code);
  ectally_free(code);
  // Swaps the first character for a different digit, so the code keeps its length and differs from
  // the real one for certain.
  unknown[0] = unknown[0] == '0' ? '1' : '0';
  EXPECT_EQ(ectally_election_find(election.record.c_str(), unknown.c_str(), &where, &error),
            ECTALLY_E_ARGUMENT);
  // After a failure the output pointer must be null, so a host is not left with an earlier answer
  // to read or free.
  EXPECT_EQ(where, nullptr);
}

// Once the box is closed, status says so (no more "the election is open") and says what comes
// next, from the command line and from a host alike.
TEST(ElectionCommands, StatusOfAClosedBoxSaysItIsClosedAndWhatComesNext) {
  // The record has two trustees, so at kClosed the next to decrypt is trustee 1 and at kDecrypted
  // trustee 2. RECORD stands for the folder's path, which is not known until the row runs.
  const struct {
    Stage stage;
    const char* joint_key;
    const char* next;
  } cases[] = {
      {Stage::kClosed,
       "joint key: made; the ballot box is closed: no ballot is taken, every trustee decrypts\n",
       "next: 'ectally trustee decrypt RECORD 1 --secret FILE'\n"},
      {Stage::kDecrypted,
       "joint key: made; the ballot box is closed: no ballot is taken, every trustee decrypts\n",
       "next: 'ectally trustee decrypt RECORD 2 --secret FILE'\n"},
      {Stage::kCounted, "joint key: made; the ballot box is closed and the election counted\n",
       "next: nothing: the record is complete; check it with 'ectally verify RECORD'\n"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const StagedElection election = stage_election(folder.path(), c.stage, 2, 2);
    const std::string& record = election.record;
    SCOPED_TRACE(c.joint_key);
    std::string next = c.next;
    // Each text holds RECORD once, and the 6 is that word's length.
    next.replace(next.find("RECORD"), 6, record);
    const testing::Run run = run_cli({"election", "status", record});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The two texts are joined before the search, so the line on the ballots must follow the one
    // on the joint key directly.
    EXPECT_NE(run.out.find(std::string(c.joint_key) + "ballots: 2, the box is closed\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("the election is open"), std::string::npos) << run.out;
    // Takes everything from the last "next: " to the end and compares it whole, so the advice must
    // also be the last thing the status prints.
    EXPECT_EQ(run.out.substr(run.out.rfind("next: ")), next);
    char* report = nullptr;
    ectally_error error{};
    ASSERT_EQ(ectally_election_status(record.c_str(), &report, &error), ECTALLY_OK);
    // Only the line on the joint key is compared for a host, because the advice on the next step
    // is worded differently there: it names a C call.
    EXPECT_NE(take(report).find(c.joint_key), std::string::npos);
  }
}

// An election is made in a new or an empty folder only: one that holds other files or folders
// is refused by name, and nothing is written in it.
TEST(ElectionCommands, ANewElectionRefusesAFolderThatHoldsAnything) {
  const struct {
    const char* what;
    std::function<void(const std::string& folder)> fill;
    // The name that the refusal must quote.
    const char* entry;  // nullptr: the folder is taken
  } cases[] = {
      {"a file", [](const std::string& f) { write_file(f + "/notes.txt", "minutes\n"); },
       "notes.txt"},
      {"a folder", [](const std::string& f) { std::filesystem::create_directory(f + "/photos"); },
       "photos"},
      {"nothing", [](const std::string&) {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string target = folder.path() + "/box";
    // The folder exists in every row, so the row that puts nothing in it tests an empty folder
    // that is already there, not one still to be made.
    std::filesystem::create_directory(target);
    c.fill(target);
    const auto before = folder_files(target);
    const testing::Run run = run_cli({"election", "new", target, "--options", "2"});
    if (c.entry == nullptr) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      // The empty folder is the accepted case, and the checks below are all about a refusal.
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ectally: " + target + ": not empty (" + c.entry +
                           " is there): an election is made in a new or empty folder; choose "
                           "another; nothing changed\n");
    ectally_error error{};
    // The status is ECTALLY_E_ARGUMENT and not ECTALLY_E_STEP, because what stands in the folder
    // is not an election.
    EXPECT_EQ(ectally_election_new(target.c_str(), 2, "", &error), ECTALLY_E_ARGUMENT);
    EXPECT_NE(std::string(error.message).find(c.entry), std::string::npos) << error.message;
    ectally_election_options options{};
    options.size = sizeof options;
    options.option_count = 2;
    options.trustee_count = 3;
    // A third way in, this time with a threshold of 2 out of 3 trustees: the folder must be
    // refused in the same way whatever kind of election is asked for.
    options.threshold = 2;
    EXPECT_EQ(ectally_election_new_with(target.c_str(), &options, &error), ECTALLY_E_ARGUMENT);
    EXPECT_EQ(folder_files(target), before);
    // Counts the entries of every kind, so a new folder would be noticed as well as a new file. A
    // directory_iterator made without a path is the end of the range, and the one entry is what
    // the row put there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target),
                            std::filesystem::directory_iterator()),
              1);
  }
}

// What a refused step or the status advises next: a C host (and the Python package) is told the
// step and its C call, a person at the command line the command to run. "{R}" is the record.
TEST(ElectionSteps, AdviceNamesTheCCallToAHostAndTheCommandToAPerson) {
  using Words = std::vector<std::string>;
  // Each row puts the same question twice, once through a C call and once through the command
  // line, and gives the wording expected from each.
  const struct {
    const char* what;
    Stage stage;
    std::function<Words(const StagedElection&)> words;
    std::function<std::string(const StagedElection&)> c_message;
    const char* call_says;
    const char* command_says;
  } cases[] = {
      {"a vote before open", Stage::kKeys,
       [](const StagedElection& e) {
         return Words{"vote", e.record};
       },
       [](const StagedElection& e) {
         ectally_error error{};
         char *line = nullptr, *code = nullptr;
         // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
         // function that returns a string.
         EXPECT_EQ(ectally_election_vote(e.record.c_str(), 1, &line, &code, &error),
                   ECTALLY_E_STEP);
         return std::string(error.message);
       },
       "run the open step (ectally_election_open) once every trustee has made a key",
       "run 'ectally election open {R}' once every trustee has made a key"},
      {"a close of an empty box", Stage::kOpen,
       [](const StagedElection& e) {
         return Words{"election", "close", e.record};
       },
       [](const StagedElection& e) {
         ectally_error error{};
         char* summary = nullptr;
         EXPECT_EQ(ectally_election_close(e.record.c_str(), &summary, &error), ECTALLY_E_STEP);
         return std::string(error.message);
       },
       "add ballots with the add step (ectally_election_add) first",
       "add ballots with 'ectally ballot-box add {R} FILE' first"},
      {"a decrypt before close", Stage::kBallots,
       [](const StagedElection& e) {
         return Words{"trustee", "decrypt", e.record, "1", "--secret", e.secrets[0]};
       },
       [](const StagedElection& e) {
         ectally_error error{};
         EXPECT_EQ(ectally_election_decrypt(e.record.c_str(), 1, e.secrets[0].c_str(), &error),
                   ECTALLY_E_STEP);
         return std::string(error.message);
       },
       "run the close step (ectally_election_close) first",
       "run 'ectally election close {R}' first"},
      {"a tally before the last trustee decrypts", Stage::kDecrypted,
       [](const StagedElection& e) {
         return Words{"election", "tally", e.record};
       },
       [](const StagedElection& e) {
         ectally_error error{};
         char* counts = nullptr;
         EXPECT_EQ(ectally_election_tally(e.record.c_str(), &counts, &error), ECTALLY_E_STEP);
         // All but the last of three trustees have decrypted, so both wordings must name trustee
         // 3.
         return std::string(error.message);
       },
       "run the decrypt step of trustee 3 (ectally_election_decrypt)",
       "run 'ectally trustee decrypt {R} 3 --secret FILE'"},
      {"a keygen where no election is", Stage::kNew,
       [](const StagedElection& e) {
         // The secret's path is the record's with a "0" added, which makes it a file beside the
         // record and not in it. A secret inside the record would be refused for that reason
         // instead.
         return Words{"trustee", "keygen", e.record + "/none", "1", "--secret", e.record + "0"};
       },
       [](const StagedElection& e) {
         // The folder is made here and used by both halves of the row, since the loop makes the C
         // call before it runs the command.
         std::filesystem::create_directory(e.record + "/none");
         ectally_error error{};
         EXPECT_EQ(ectally_election_keygen((e.record + "/none").c_str(), 1,
                                           (e.record + "0").c_str(), &error),
                   ECTALLY_E_STEP);
         return std::string(error.message);
       },
       "no election here (no params): run the new step (ectally_election_new) first",
       "no election here (no params): run 'ectally election new {R}/none --options N' first"},
      {"the status of an open election", Stage::kOpen,
       [](const StagedElection& e) {
         return Words{"election", "status", e.record};
       },
       [](const StagedElection& e) {
         ectally_error error{};
         char* report = nullptr;
         EXPECT_EQ(ectally_election_status(e.record.c_str(), &report, &error), ECTALLY_OK);
         // The status call succeeds, so its advice is in the report and not in the error message
         // as in the other rows.
         return take(report);
       },
       "next: the vote step (ectally_election_vote) and the add step (ectally_election_add), "
       "then the close step (ectally_election_close)\n",
       "next: 'ectally vote {R}' and 'ectally ballot-box add {R} FILE', then 'ectally election "
       "close {R}'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const StagedElection election = stage_election(folder.path(), c.stage);
    // The C call and the command below share one record. That works because each C call here
    // either is refused or only reports, so the command finds the election at the same stage.
    const std::string message = c.c_message(election);
    EXPECT_NE(message.find(c.call_says), std::string::npos) << message;
    // A host must see neither a quoted command nor an option such as --secret, wherever they might
    // stand in the message.
    EXPECT_EQ(message.find("'ectally "), std::string::npos) << message;
    EXPECT_EQ(message.find("--"), std::string::npos) << message;
    std::string says = c.command_says;
    // Replaces each {R} in turn, up to three in one text, and searches from the start each time.
    // It ends because the record's path does not contain {R} itself.
    for (auto at = says.find("{R}"); at != std::string::npos; at = says.find("{R}"))
      says.replace(at, 3, election.record);
    // A vote reads its choice first; the other steps read nothing.
    const testing::Run run = run_cli(c.words(election), "1\n");
    // The status prints its advice to standard output with status 0, while a refused step prints
    // it to standard error.
    const std::string& shown = run.status == 0 ? run.out : run.err;
    EXPECT_NE(shown.find(says), std::string::npos) << shown;
    EXPECT_EQ(shown.find("(ectally_"), std::string::npos) << shown;
  }
}

// A ballot that a voter audited (in the record's `audited` file) is refused by the box, from
// the command line and from a host alike, and the box is left as it was.
TEST(ElectionSteps, AnAuditedBallotIsNeverCast) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 2, 1);
  const std::string record = election.record;
  // Gives a file's first line without its line feed, the form in which the C calls take it.
  const auto line_of = [&](const char* name) { return first_line(read_file(record + "/" + name)); };
  char* ballot = nullptr;
  char* proof = nullptr;
  char* audit = nullptr;
  ectally_error error{};
  ASSERT_EQ(
      ectally_enc_audited(line_of("params").c_str(), line_of("election-id").c_str(),
                          line_of("joint-key").c_str(), 2, 2, &ballot, &proof, &audit, &error),
      ECTALLY_OK)
      << error.message;
  // Ballot, space, proof: the same form as a line that is cast, so the box can compare it with
  // what stands in the audited file.
  const std::string cast = take(ballot) + " " + take(proof);
  const std::string opened = take(audit);
  // An unrelated ballot for the first line of the audited file, so a check that read only that
  // line would miss the match in the second.
  const std::string other = make_ballot_lines(record, 1, 2, 1)[0];
  // The audited ballot is the file's last line, here without its line feed.
  write_file(record + "/audited", other + " 1 AA\n" + cast + " " + opened);

  // The ballot is valid in itself and not yet in the box, so the audited file is the only ground
  // for refusing it.
  const testing::Run added = run_cli({"ballot-box", "add", record, "-"}, cast + "\n");
  EXPECT_EQ(added.status, 2);
  EXPECT_EQ(added.out, "");
  EXPECT_NE(added.err.find("standard input line 1: the same ballot as audited line 2"),
            std::string::npos)
      << added.err;
  char* report = nullptr;
  EXPECT_EQ(ectally_election_add(record.c_str(), (cast + "\n").c_str(), &report, &error),
            ECTALLY_E_INVALID);
  // The reason is in the report, which the call hands back although its status is a failure.
  EXPECT_NE(take(report).find("an audited ballot is never cast"), std::string::npos);
  // The file of the box is there from the opening on and must still be empty after both attempts.
  EXPECT_EQ(read_file(record + "/ballots"), "");
  // A ballot that was not audited is still taken.
  const std::string fresh = make_ballot_lines(record, 1, 2, 1)[0];
  EXPECT_EQ(run_cli({"ballot-box", "add", record, "-"}, fresh + "\n").status, 0);
}

// A new record is of version 2 (its `version` and `election-id` files), and its proofs are
// version 2's, which name the election and the trustee.
TEST(ElectionSteps, ANewRecordIsOfVersionTwoWithItsProofs) {
  TempFolder folder;
  const std::string record = folder.path() + "/record";
  ectally_error error{};
  ASSERT_EQ(ectally_election_new(record.c_str(), 2, "", &error), ECTALLY_OK);
  EXPECT_EQ(read_file(record + "/version"), "ectally-record-2\n");
  std::string election_id = read_file(record + "/election-id");
  // 64 hexadecimal digits and the line feed, which is then removed so that the id can be checked
  // and passed on as it is.
  ASSERT_EQ(election_id.size(), 65u);
  election_id.pop_back();
  EXPECT_EQ(election_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  for (int t = 1; t <= 2; ++t) {
    const std::string secret = folder.path() + "/s" + std::to_string(t);
    ASSERT_EQ(ectally_election_keygen(record.c_str(), t, secret.c_str(), &error), ECTALLY_OK)
        << error.message;
  }
  char* text = nullptr;
  ASSERT_EQ(ectally_election_open(record.c_str(), &text, &error), ECTALLY_OK) << error.message;
  // Frees the summary before the same pointer takes the next call's text; this is repeated after
  // the add and the close.
  ectally_free(text);
  const std::string params =
      read_file(record + "/params").substr(0, read_file(record + "/params").size() - 1);
  // Drops the last character, which is the file's line feed. The file must not be empty, as
  // pop_back needs a character to remove.
  auto line_of = [&](const std::string& name) {
    std::string content = read_file(record + "/" + name);
    content.pop_back();
    return content;
  };
  // The checker gets the election's id and the trustee's number from its caller, and the proof
  // holds only if both are the ones it was made for. The second call changes nothing but the
  // number, from 2 to 1, and must fail.
  EXPECT_EQ(ectally_verify_key_v2(params.c_str(), election_id.c_str(), 2,
                                  line_of("trustee-2.public").c_str(),
                                  line_of("trustee-2.key-proof").c_str(), &error),
            ECTALLY_OK)
      << error.message;
  // The proof names trustee 2: it is no proof of trustee 1's.
  EXPECT_EQ(ectally_verify_key_v2(params.c_str(), election_id.c_str(), 1,
                                  line_of("trustee-2.public").c_str(),
                                  line_of("trustee-2.key-proof").c_str(), &error),
            ECTALLY_E_PROOF);
  // Three ballots for two options, made on one thread. Their choices run through the options in
  // turn, 1, 2 and 1, which gives the "2 1" expected at the end.
  const std::vector<std::string> lines = make_ballot_lines(record, 3, 2, 1);
  std::string all;
  // The lines come without line feeds, and the add step takes one text with a ballot on each line.
  for (const auto& line : lines) all += line + "\n";
  ASSERT_EQ(ectally_election_add(record.c_str(), all.c_str(), &text, &error), ECTALLY_OK)
      << error.message;
  ectally_free(text);
  ASSERT_EQ(ectally_election_close(record.c_str(), &text, &error), ECTALLY_OK);
  ectally_free(text);
  for (int t = 1; t <= 2; ++t) {
    const std::string secret = folder.path() + "/s" + std::to_string(t);
    ASSERT_EQ(ectally_election_decrypt(record.c_str(), t, secret.c_str(), &error), ECTALLY_OK)
        << error.message;
  }
  ASSERT_EQ(ectally_election_tally(record.c_str(), &text, &error), ECTALLY_OK) << error.message;
  // The C call gives the counts without the line feed that the command line prints after them.
  EXPECT_EQ(take(text), "2 1");
}

}  // namespace
}  // namespace ectally::testing
