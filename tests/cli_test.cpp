// The command line as a real subprocess: exit status, both streams, exact bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::run_cli;
using testing::split_on_space;

// Each row is an argument list and the problem it must be told of. The counts in the messages
// leave out the option's own word but take in its value: "tally --bound 9 a b c" is 4 given of 5.
// An empty list and a list of one empty argument differ: the first has no command, the second
// names the unknown command ''.
TEST(CommandLine, WrongCommandLinesEndWithStatusOneNoOutputAndTheHint) {
  // Each with what is wrong with it, said before the hint.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no command given"},
      {{"param"}, "param takes 1 argument, 0 given"},
      {{"param", "7", "extra"}, "param takes 1 argument, 2 given"},
      {{"Param", "7"}, "unknown command 'Param'"},
      {{"PARAM", "7"}, "unknown command 'PARAM'"},
      {{"tally", "a", "b", "c"}, "tally takes 4 arguments, 3 given"},
      {{"tally", "a", "b", "c", "4", "extra"}, "tally takes 4 arguments, 5 given"},
      {{"tally", "--bound", "9", "a", "b", "c"}, "tally --bound takes 5 arguments, 4 given"},
      {{"combpk", "a"}, "combpk takes 2 arguments, 1 given"},
      {{"addec", "a", "4", "b"}, "addec takes 2 arguments, 3 given"},
      {{"addec", "--threads", "2", "a"}, "addec --threads takes 4 arguments, 2 given"},
      {{"verify"}, "verify takes 1 argument, 0 given"},
      {{"keygen", "a"},
       "keygen handles secrets or a voter's choice: only the library offers it, not the "
       "command line"},
      {{"enc", "a", "b", "1", "4"},
       "enc handles secrets or a voter's choice: only the library offers it, not the command "
       "line"},
      {{"dec", "a", "b"},
       "dec handles secrets or a voter's choice: only the library offers it, not the command "
       "line"},
      {{"combpk", "a", "b", "c", "d"}, "combpk takes 2 arguments, 4 given"},  // tally's count
      {{""}, "unknown command ''"},
  };
  for (const auto& [args, problem] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto run = run_cli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The whole text is compared, so a further warning, a missing hint or a lost line feed fails
    // the row.
    EXPECT_EQ(run.err, "ectally: " + problem + "\ntry 'ectally --help'\n");
  }
}

// Every message that quotes what was typed shows its control bytes, and bytes that are not
// UTF-8, as \xNN: a quoted argument never breaks its line or drives the terminal. A valid
// UTF-8 name stays as it is.
TEST(CommandLine, MessagesQuoteArgumentsWithTheirControlBytesEscaped) {
  // None of these inputs starts as a decimal number, so the rows below that use one as a count or
  // number expect it read as 0. In "\xff\xc3(" the first byte can never stand in UTF-8 and the
  // second lacks its continuation byte, so both are escaped while "(" stays. The literal after
  // \x9b is split because a hexadecimal escape would otherwise take in the 2 as a further digit.
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"\t\n", "\\x09\\x0a"},
      {"a\rb", "a\\x0db"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"x\x7f", "x\\x7f"},
      {"\xff\xc3(", "\\xff\\xc3("},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // U+009B, a terminal's one-byte escape, in UTF-8
      {"\xc3\xa9lection-\xe5\x90\x8d", "\xc3\xa9lection-\xe5\x90\x8d"},
  };
  const std::string w = "ectally: warning: ";
  const std::string hint = "try 'ectally --help'\n";
  for (const auto& [typed, shown] : inputs) {
    SCOPED_TRACE(::testing::PrintToString(typed));
    // The table is built anew for each input, since the arguments and the expected text both hold
    // it. It takes the input through each kind of message that quotes: warnings with status 0,
    // usage errors and unreadable texts with status 1, and record folders that cannot be opened
    // with status 2.
    const struct {
      std::vector<std::string> args;
      int status;
      std::string err;
    } cases[] = {
        {{typed}, 1, "ectally: unknown command '" + shown + "'\n" + hint},
        {{"addec", "", typed},
         0,
         w + "option count '" + shown + "' is not a decimal number; read as 0\n" + w +
             "ballots: the text is empty\n"},
        {{"param", typed}, 0, w + "number '" + shown + "' is not a decimal number; read as 0\n"},
        {{"verify", "/nonexistent/" + typed},
         1,
         "ectally: cannot read '/nonexistent/" + shown + "': No such file or directory\n"},
        {{"audit", "/nonexistent/" + typed},
         1,
         "ectally: cannot read '/nonexistent/" + shown + "': No such file or directory\n"},
        {{"trustee", "keygen", "folder", typed, "--secret", "file"},
         1,
         "ectally: trustee number K \"" + shown + "\": not a whole number from 1 to 1000\n" + hint},
        {{"trustee", typed},
         1,
         "ectally: trustee " + shown +
             ": no such step (keygen, decrypt, "
             "commit, reveal, shares, check-shares, answer)\n" +
             hint},
        {{"election", typed},
         1,
         "ectally: election " + shown +
             ": no such step (new, open, "
             "close, tally, status)\n" +
             hint},
        {{"ballot-box", typed},
         1,
         "ectally: ballot-box " + shown + ": no such step (add, find)\n" + hint},
        {{"vote", "--" + typed}, 1, "ectally: --" + shown + ": no such option here\n" + hint},
        {{"addec", "@/nonexistent/" + typed, "1"},
         1,
         "ectally: cannot read '/nonexistent/" + shown + "': No such file or directory\n"},
        {{"vote", "/nonexistent/" + typed},
         2,
         "ectally: /nonexistent/" + shown + ": No such file or directory\n"},
        {{"election", "status", "/nonexistent/" + typed},
         2,
         "ectally: /nonexistent/" + shown + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args[0]);
      const auto run = run_cli(c.args);
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.err, c.err);
      // The rows with status 0 only warn and still print a result, which is not this test's
      // matter; a row that fails must leave standard output empty.
      if (c.status != 0) {
        EXPECT_EQ(run.out, "");
      }
    }
  }
}

// `ectally vote` refuses a folder it cannot vote in before it reads a choice, and every typed
// line that is not one of the options with the same words, naming the range and never what was
// typed; more than one line is refused, not cut to its first.
TEST(CommandLine, VoteRefusesFirstAndNamesTheRangeOfTheChoice) {
  testing::TempFolder folder;
  for (const char* stage : {"open", "closed", "keys"})
    std::filesystem::create_directory(folder.path() + "/" + stage);
  // The 5 is the option count, and so the upper end of the range "1 to 5" in the messages below.
  const auto open = testing::stage_election(folder.path() + "/open", testing::Stage::kOpen, 5, 1);
  const auto closed =
      testing::stage_election(folder.path() + "/closed", testing::Stage::kClosed, 5, 1);
  const auto keys = testing::stage_election(folder.path() + "/keys", testing::Stage::kKeys, 5, 1);
  // Nothing creates this folder, so the refusal must carry the system's own words for a missing
  // path.
  const std::string missing = folder.path() + "/none";
  const std::string not_a_choice =
      "ectally: standard input line 1: not a choice (a whole number from 1 to 5)\n";
  // A single line feed only ends the line, so "7\n" is judged as a choice. "3\n\n" has a second
  // line, though an empty one, and gets this message even though 3 alone would be a valid choice.
  const std::string lines =
      "ectally: standard input: more than one line; the choice is one line, a whole number "
      "from 1 to 5\n";
  // The closed box is tried with nothing typed and with a choice out of range. Both must give the
  // same refusal, which shows that the state of the folder is judged before the input. The missing
  // folder and the one without a joint key get empty input for the same reason: no row may
  // complain of the choice.
  const struct {
    std::string record;
    std::string typed;
    std::string err;
  } cases[] = {
      {open.record, "0", not_a_choice},
      {open.record, "7\n", not_a_choice},
      {open.record, "six", not_a_choice},
      {open.record, "3\n4", lines},
      {open.record, "3\n4\n", lines},
      {open.record, "3\n\n", lines},
      {closed.record, "",
       "ectally: the ballot box is closed (aggregate is there): no ballot can be cast\n"},
      {closed.record, "7",
       "ectally: the ballot box is closed (aggregate is there): no ballot can be cast\n"},
      {missing, "", "ectally: " + missing + ": No such file or directory\n"},
      {keys.record, "",
       "ectally: the election is not open yet (no joint-key): run 'ectally election open " +
           keys.record + "' once every trustee has made a key\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record + " typed " + ::testing::PrintToString(c.typed));
    // The second argument of run_cli is what the command reads from its standard input.
    const auto run = run_cli({"vote", c.record}, c.typed);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// A ballot code is found in whichever case it was copied; the box writes it in lower case.
TEST(CommandLine, BallotBoxFindTakesACodeInEitherCase) {
  testing::TempFolder folder;
  std::filesystem::create_directory(folder.path() + "/e");
  const auto open = testing::stage_election(folder.path() + "/e", testing::Stage::kOpen, 3, 1);
  // The vote prints the ballot on standard output and its code on standard error, so the output
  // can be handed as it is to the add, whose "-" reads it from standard input.
  const auto vote = run_cli({"vote", open.record}, "2\n");
  ASSERT_EQ(vote.status, 0) << vote.err;
  const auto add = run_cli({"ballot-box", "add", open.record, "-"}, vote.out);
  ASSERT_EQ(add.status, 0) << add.err;
  // The first line the add prints is the code of the ballot it took.
  const std::string code = add.out.substr(0, add.out.find('\n'));
  // The voter and the box must name the same code. A mismatch ends the test here, since the finds
  // below would then prove nothing about letter case.
  ASSERT_EQ(vote.err, "ballot code: " + code + "\n");
  std::string upper = code, mixed = code;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // The cast to unsigned char is needed because toupper is undefined for a negative value other
    // than EOF, and plain char may be signed.
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(code[i])));
    // The mixed code has the characters at even positions raised and the others left as the box
    // wrote them.
    if (i % 2 == 0) mixed[i] = upper[i];
  }
  ASSERT_NE(upper, code);  // a code of 64 hexadecimal digits without a letter is unlikely
  // The code still has 64 characters, so it is the digit G and not the length that is refused. The
  // message quotes the code in the case it was typed in.
  const std::string wrong =
      "ectally: \"" + upper.substr(0, 63) + "G" + "\": not a ballot code (64 hexadecimal digits)\n";
  const struct {
    std::string code;
    int status;
    std::string out, err;
  } cases[] = {
      {code, 0, "ballots line 1\n", ""},
      {upper, 0, "ballots line 1\n", ""},
      {mixed, 0, "ballots line 1\n", ""},
      {upper.substr(0, 63) + "G", 2, "", wrong},
      {code.substr(0, 63) + "\x1b", 2, "",
       "ectally: \"" + code.substr(0, 63) + "\\x1b\": not a ballot code (64 hexadecimal digits)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.code));
    const auto run = run_cli({"ballot-box", "find", open.record, c.code});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// What a step says it did quotes the file it was given with its control bytes escaped too.
TEST(CommandLine, AStepsSummaryShowsTheControlBytesOfTheFileItNames) {
  testing::TempFolder folder;
  std::filesystem::create_directory(folder.path() + "/e");
  const auto made = testing::stage_election(folder.path() + "/e", testing::Stage::kNew, 2, 1);
  // The file name holds a terminal's title sequence, from ESC to BEL, and then a line feed. All of
  // these are allowed in a POSIX file name, where only "/" and the null byte are not.
  const std::string secret = folder.path() + "/secret\x1b]0;title\x07\n";
  const auto run = run_cli({"trustee", "keygen", made.record, "1", "--secret", secret});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Only the control bytes within the name are escaped; the line feed that ends the summary stays
  // a real one.
  EXPECT_EQ(run.out, "trustee 1: key share made; the secret line is in " + folder.path() +
                         "/secret\\x1b]0;title\\x07\\x0a, keep it safe\n");
}

struct TerminalRun {
  // Stays -1 when no terminal could be had or the child did not end by exiting, for example when a
  // signal killed it. A child that could not set itself up or start the program gives 127.
  int status = -1;
  std::string shown;  // all the terminal showed
};

// `ectally vote RECORD` on a terminal of its own (standard input and standard error; standard
// output discarded): once the terminal shows a prompt ending "not shown): ", `typed` is typed.
TerminalRun vote_on_terminal(const std::string& record, const std::string& typed) {
  // The parent keeps the master side of a pseudo-terminal and plays the person at the keyboard,
  // while the child runs the program on the slave side. What the program prints, and any echo of
  // what is typed, both come back through the master.
  TerminalRun run;
  // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process
  // itself.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // The slave side can be opened only after grantpt and unlockpt, so both come before the fork.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
  const std::string terminal = ::ptsname(master);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    // The child has just become the leader of a new session without a terminal. On Linux, opening
    // the slave without O_NOCTTY then makes it the controlling terminal of that session.
    const int slave = ::open(terminal.c_str(), O_RDWR);
    // The ballot on standard output is thrown away, so that `shown` holds the prompt and the
    // messages alone.
    const int nothing = ::open("/dev/null", O_WRONLY);
    // _exit ends the child without running the exit handlers or flushing the buffers it copied
    // from the test process.
    if (slave < 0 || nothing < 0) ::_exit(127);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    ::close(master);
    const char* argv[] = {ECTALLY_EXE, "vote", record.c_str(), nullptr};
    ::execv(ECTALLY_EXE, const_cast<char* const*>(argv));
    ::_exit(127);
  }
  // Typing happens once at most; a later prompt with the same ending gets no second answer.
  bool typed_yet = false;
  const std::string prompt_end = "not shown): ";
  for (;;) {
    char buffer[512];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    // A read cut short by a signal is no end of the output, so it is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the child's side is closed
    run.shown.append(buffer, static_cast<std::size_t>(got));
    // A prompt may arrive in several reads, so the end of everything shown so far is compared, not
    // the last piece alone. Waiting for it matters: input written while the terminal still echoes
    // would appear in `shown` before the program could hide it. If no prompt comes, nothing is
    // typed and the loop ends when the child does.
    if (!typed_yet && run.shown.size() >= prompt_end.size() &&
        run.shown.compare(run.shown.size() - prompt_end.size(), prompt_end.size(), prompt_end) ==
            0) {
      typed_yet = true;
      if (::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) break;
    }
  }
  int status = 0;
  // The child is waited for only after its output has been read to the end. Waiting first could
  // block for good, with the child stuck writing to a full terminal buffer.
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  ::close(master);
  return run;
}

// On a terminal, the prompt names the range, the typed choice is never shown, and a box that
// takes no ballot is said without a prompt.
TEST(CommandLine, VoteOnATerminalPromptsWithTheRangeOnlyWhenItCanVote) {
  testing::TempFolder folder;
  for (const char* stage : {"open", "closed"})
    std::filesystem::create_directory(folder.path() + "/" + stage);
  const auto open = testing::stage_election(folder.path() + "/open", testing::Stage::kOpen, 5, 1);
  const auto closed =
      testing::stage_election(folder.path() + "/closed", testing::Stage::kClosed, 5, 1);
  // It ends in the words vote_on_terminal waits for, so a change of this wording must be made
  // there too, or nothing is typed.
  const std::string prompt = "your choice, one of the options 1 to 5 (not shown): ";

  const TerminalRun cast = vote_on_terminal(open.record, "3\n");
  EXPECT_EQ(cast.status, 0) << cast.shown;
  // The terminal turns each line feed the program writes into "\r\n". An echoed choice would stand
  // between the prompt and this text, so the comparison below also proves that the 3 stayed
  // hidden.
  const std::string code_line = "\r\nballot code: ";
  ASSERT_EQ(cast.shown.substr(0, prompt.size() + code_line.size()), prompt + code_line);
  // After the label come the 64 digits of the code and the "\r\n" of its line. With a prompt of 52
  // characters and a label of 15 that makes 133, and not one character more.
  EXPECT_EQ(cast.shown.size(), prompt.size() + code_line.size() + 64 + 2) << cast.shown;

  const TerminalRun refused = vote_on_terminal(open.record, "7\n");
  EXPECT_EQ(refused.status, 2);
  // The 7 may appear neither as an echo nor in the message, which names only the range.
  EXPECT_EQ(refused.shown,
            prompt +
                "\r\nectally: standard input line 1: not a choice (a whole number from 1 "
                "to 5)\r\n");

  const TerminalRun closed_box = vote_on_terminal(closed.record, "3\n");
  EXPECT_EQ(closed_box.status, 2);
  // Without a prompt vote_on_terminal never types the 3, so the program must refuse the closed box
  // without waiting for input.
  EXPECT_EQ(closed_box.shown,
            "ectally: the ballot box is closed (aggregate is there): no ballot can be cast\r\n");
}

TEST(CommandLine, ParamPrintsFourTokensAndNothingAfterThem) {
  // A number that is no plain decimal in the range of a 32-bit integer is warned of.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"7", ""},
      {"-1", ""},
      {"not a number", "number 'not a number' is not a decimal number; read as 0"},
      {"99999999999999999999",
       "number '99999999999999999999' is outside -2147483648 to 2147483647; read as -1"},
      {" 12", "number ' 12' is not a decimal number; read as 12"},
  };
  // A warning changes neither the status nor the form of the result. The count past 64 bits is
  // read as -1, the value left when it is held at 2^63 - 1 and only the low 32 bits are kept. "
  // 12" is warned of for its space but still read as 12.
  for (const auto& [number, warning] : cases) {
    SCOPED_TRACE(number);
    const auto run = run_cli({"param", number});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, warning.empty() ? "" : "ectally: warning: " + warning + "\n");
    const auto tokens = split_on_space(run.out);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[3], "0");  // ends with the last token: no line feed
  }
}

TEST(CommandLine, PublicOperationsPrintTheirResultsUnchanged) {
  const auto params = run_cli({"param", "1"}).out;
  // The first two tokens of a parameter string are the point g, a coordinate and its parity.
  const std::string g = split_on_space(params)[0] + " " + split_on_space(params)[1];
  auto run = run_cli({"addec", "", "1"});
  EXPECT_EQ(run.status, 0);
  // With no ballots the one option gets two points whose coordinate is the empty text and whose
  // parity is 0, hence the odd spaces.
  EXPECT_EQ(run.out, " 0  0");
  run = run_cli({"addec", "AAA0 0 AAAC 1", "0"});
  // An option count of 0 gives an empty result whatever the ballots say.
  EXPECT_EQ(run.out, "");
  run = run_cli({"tally", params, "", "", "2"});
  EXPECT_EQ(run.out, "1 1");  // an empty aggregate repeats g: each option sum is 1*g
  // The point g alone stands where the parameters belong, and g three times makes a public line of
  // 6 tokens. The command must still succeed and give a joint key of 6 tokens; what it says on
  // standard error is not checked here.
  run = run_cli({"combpk", g, g + " " + g + " " + g});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(split_on_space(run.out).size(), 6u);
}

TEST(CommandLine, ADashReadsThatTextFromStandardInput) {
  const std::string params = run_cli({"param", "3"}).out;
  const std::string g = split_on_space(params)[0] + " " + split_on_space(params)[1];
  // Two public lines made of g alone. They serve below as partial decryptions too, because only
  // the sameness of two outputs matters here and not what the texts mean.
  const std::string lines = g + " " + g + " " + g + "\n" + g + " " + g + " " + g + "\n";
  const auto joint_key = run_cli({"combpk", params, lines});
  // Each text is given once as an argument and once through "-", and the two outputs must agree.
  // The dash is tried in each text's place, since every argument finds its own way to standard
  // input.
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
  // Two dashes are a wrong command line, so the status is 1 and the hint follows, as for a wrong
  // count of arguments.
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(
      two.err,
      "ectally: only one text may be read from standard input (\"-\")\ntry 'ectally --help'\n");
  // "param" takes no text: its "-" is a number, 0.
  EXPECT_EQ(run_cli({"param", "-"}).status, 0);
}

// Status 2 marks a report from the library, where a wrong command line gives 1.
TEST(CommandLine, LibraryErrorsReportOnStandardErrorWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string report;
  };
  const std::string& format = testing::kInputFormatReport;
  const std::string& too_big = testing::kTooBigReport;
  const std::string& too_long = testing::kTooLongReport;
  // A digit outside the alphabet, a number of 52 digits and one of 101 digits lead to three
  // different reports. The "too big" row also passes two empty texts, yet the report must stand
  // alone: no warning of an empty text joins a tally that fails.
  const std::vector<Case> cases = {
      // combpk names the token after the report.
      {{"combpk", "-1 0", "AAA0 0 AAA0 0 AAA0 0"},
       format + "ectally: params: token 1 (\"-1\"): '-' is not a radix-64 digit\n"},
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
  // Every write to /dev/full fails as on a full disk. The shell is there only for the redirection,
  // and its status is that of the command; the quotes keep a path with spaces in one piece.
  const auto run = testing::run_program(
      {"/bin/sh", "-c", std::string("'") + ECTALLY_EXE + "' param 1 > /dev/full"});
  // The status is 3, apart from the 1 of a wrong command line and the 2 of a library report, so a
  // script can tell a lost result from a refused one.
  EXPECT_EQ(run.status, 3);
}

TEST(CommandLine, AbsurdOptionCountsRunOutOfSpaceAtOnce) {
  // 2147483647 is the largest count the command line accepts, so it reaches the library, whose
  // demand for memory must end in a report and not in a crash or a long run.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"addec", "", "2147483647"},
                                               {"tally", "AAA0 0", "", "", "2147483647"}}) {
    const auto run = run_cli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The report is looked for as a whole line within the text, since warnings of the empty
    // arguments may stand around it.
    EXPECT_NE(run.err.find("\nOut of space\n"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace ectally
