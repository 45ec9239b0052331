// The command line's own words and argument forms, as a real subprocess: --help and its
// synonyms, --version, the hint of a wrong command line, texts read from @FILE, and the
// warning of a tally whose counts reached the search bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/election_fixture.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::run_cli;

const std::string kHint = "try 'ectally --help'\n";

struct Expected {
  int status;
  std::string out;
  std::string err;
};

void expect_run(const std::vector<std::string>& args, const std::string& input,
                const Expected& expected) {
  SCOPED_TRACE(::testing::PrintToString(args));
  const auto run = run_cli(args, input);
  EXPECT_EQ(run.status, expected.status);
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(run.err, expected.err);
}

TEST(CommandLineHelp, EveryHelpWordPrintsTheSameUsageOnStandardOutput) {
  const auto help = run_cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const std::string word : {"-h", "help"}) expect_run({word}, "", {0, help.out, ""});

  // What a user needs to find in it: every command with its arguments, the argument forms,
  // the exit statuses, and where the secret steps are.
  for (const std::string line : {
           "usage: ectally COMMAND ARGUMENT...\n",
           "  ectally param NUMBER\n",
           "  ectally combpk PARAMS PUBLIC_LINES\n",
           "  ectally addec BALLOTS OPTION_COUNT\n",
           "  ectally tally PARAMS AGGREGATE PARTIALS OPTION_COUNT\n",
           "  ectally --help | -h | help\n",
           "  ectally --version\n",
           "  -         the text is read from standard input",
           "  @FILE     the text is read from the file FILE\n",
           "  0  the result was written\n",
           "  1  wrong command line",
           "  2  library error, reported on standard error",
           "  3  the result could not be written\n",
           "Key generation (keygen), encryption (enc) and partial decryption (dec)",
           "the Python package only",
           "the exit status 0 stay as\nthey are",
           "  ectally tally --bound BOUND PARAMS AGGREGATE PARTIALS OPTION_COUNT\n",
           // The warnings of inputs that cannot be what the user meant.
           "  - a number that is not a plain decimal in range",
           "  - a text whose token count is no whole number of the artifacts read",
           "  - a token where a parity belongs that is neither 0 nor 1",
           "  - a text that names an existing file but has no \"@\"\n",
           "  - an empty text\n",
           "A wrong command line is named before the hint",
           "a line after its report names the\nargument and the token",
       }) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(help.out.back(), '\n');
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Whether a synopsis line "ectally WORD STEP|STEP ... [--flag VALUE]" is one of `command`
// (its word and step, the step among alternatives) and names `flag`.
bool synopsis_names(const std::string& line, const std::vector<std::string>& command,
                    const std::string& flag) {
  const std::vector<std::string> words = words_of(line);
  if (words.size() < command.size() + 1 || words[0] != "ectally" || words[1] != command[0])
    return false;
  if (command.size() == 2) {
    const std::string steps = "|" + words[2] + "|";
    if (steps.find("|" + command[1] + "|") == std::string::npos) return false;
  }
  for (std::string word : words) {
    word.erase(
        std::remove_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']'; }),
        word.end());
    if (word == flag) return true;
  }
  return false;
}

// One line of the manual page's source as it reads: the arguments of a font macro joined
// (with spaces for .B and .I, without for the alternating ones), "\-" a hyphen, no font
// escapes; "" for any other request.
std::string man_line_text(const std::string& line) {
  std::string text = line;
  if (!line.empty() && line[0] == '.') {
    std::istringstream in(line);
    std::string macro;
    in >> macro;
    const bool spaced = macro == ".B" || macro == ".I";
    const bool alternating = macro.size() == 3 &&
                             std::string("BIR").find(macro[1]) != std::string::npos &&
                             std::string("BIR").find(macro[2]) != std::string::npos;
    if (!spaced && !alternating) return "";
    text.clear();
    std::string rest;
    std::getline(in, rest);
    for (std::size_t at = 0; at < rest.size();) {
      if (rest[at] == ' ') {
        ++at;
        continue;
      }
      std::string argument;
      if (rest[at] == '"') {
        const std::size_t end = std::min(rest.find('"', at + 1), rest.size());
        argument = rest.substr(at + 1, end - at - 1);
        at = end + 1;
      } else {
        const std::size_t end = std::min(rest.find(' ', at), rest.size());
        argument = rest.substr(at, end - at);
        at = end;
      }
      text += (spaced && !text.empty() ? " " : "") + argument;
    }
  }
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "\\-") == 0) {
      plain += '-';
      ++at;
    } else if (text.compare(at, 2, "\\f") == 0) {
      at += 2;
    } else {
      plain += text[at];
    }
  }
  return plain;
}

// The manual page's synopsis lines, and the head lines of its COMMANDS items with "ectally "
// in front, as they read.
struct ManualLines {
  std::vector<std::string> synopsis;
  std::vector<std::string> commands;
};

ManualLines manual_lines() {
  std::ifstream in(ECTALLY_SOURCE_DIR "/doc/ectally.1");
  ManualLines lines;
  std::string section, entry, line;
  bool item_head = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH ", 0) == 0) {
      if (section == "SYNOPSIS" && !entry.empty()) lines.synopsis.push_back(entry);
      section = line.substr(4);
      continue;
    }
    if (section == "SYNOPSIS") {
      if (line == ".br") {
        lines.synopsis.push_back(entry);
        entry.clear();
      } else {
        entry += " " + man_line_text(line);
      }
    } else if (section == "COMMANDS") {
      if (item_head) lines.commands.push_back("ectally " + man_line_text(line));
      item_head = line == ".TP";
    }
  }
  return lines;
}

// Each command's options, in the usage text, in the command's own --help and in the manual
// page's synopsis and COMMANDS; and no option the command line knows is left out of the table.
TEST(CommandLineHelp, EveryOptionOfEveryCommandIsInEachHelp) {
  const struct {
    std::vector<std::string> command;
    const char* option;
    bool own_help;  // the exact commands have none: "--help" after them is an argument
  } cases[] = {
      {{"addec"}, "--threads", false},
      {{"tally"}, "--bound", false},
      {{"election", "new"}, "--options", true},
      {{"election", "new"}, "--label", true},
      {{"election", "new"}, "--trustees", true},
      {{"election", "new"}, "--threshold", true},
      {{"election", "open"}, "--close-dealing", true},
      {{"trustee", "keygen"}, "--secret", true},
      {{"trustee", "commit"}, "--secret", true},
      {{"trustee", "reveal"}, "--secret", true},
      {{"trustee", "shares"}, "--secret", true},
      {{"trustee", "check-shares"}, "--secret", true},
      {{"trustee", "check-shares"}, "--complain-missing", true},
      {{"trustee", "answer"}, "--secret", true},
      {{"trustee", "decrypt"}, "--secret", true},
      {{"vote"}, "--out", true},
      {{"ballot-box", "add"}, "--progress", true},
      {{"manifest", "make"}, "--label", true},
      {{"manifest", "make"}, "--options", true},
      {{"manifest", "make"}, "--select", true},
      {{"manifest", "make"}, "--contest", true},
      {{"manifest", "make"}, "--trustees", true},
      {{"manifest", "make"}, "--threshold", true},
      {{"manifest", "hash"}, "--params", true},
      {{"manifest", "hash"}, "--nonce", true},
      {{"board"}, "--out", true},
      {{"board"}, "--unverified", true},
      {{"credentials", "make"}, "--params", true},
      {{"credentials", "make"}, "--base-hash", true},
      {{"credentials", "make"}, "--out", true},
  };
  const std::string usage = run_cli({"--help"}).out;
  std::vector<std::string> usage_lines;
  std::istringstream in(usage);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  ectally ", 0) == 0) usage_lines.push_back(line);
  const ManualLines manual = manual_lines();
  ASSERT_FALSE(manual.synopsis.empty());
  ASSERT_FALSE(manual.commands.empty());
  const auto any_names = [](const std::vector<std::string>& lines,
                            const std::vector<std::string>& command, const std::string& option) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return synopsis_names(line, command, option);
    });
  };
  std::set<std::string> documented;
  for (const auto& c : cases) {
    const std::string name = ::testing::PrintToString(c.command) + " " + c.option;
    documented.insert(c.option);
    EXPECT_TRUE(any_names(usage_lines, c.command, c.option)) << name << " in ectally --help";
    EXPECT_TRUE(any_names(manual.synopsis, c.command, c.option)) << name << " in the synopsis";
    EXPECT_TRUE(any_names(manual.commands, c.command, c.option)) << name << " in COMMANDS";
    if (!c.own_help) continue;
    std::vector<std::string> words = c.command;
    words.push_back("--help");
    const testing::Run help = run_cli(words);
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_NE(help.out.find(c.option), std::string::npos) << name << ": " << help.out;
  }
  // Every option word the command line's sources name, but the two words of their own.
  for (const auto& file : std::filesystem::directory_iterator(ECTALLY_SOURCE_DIR "/cli")) {
    std::ifstream source(file.path());
    const std::string text((std::istreambuf_iterator<char>(source)),
                           std::istreambuf_iterator<char>());
    // Each string literal "--word" with lowercase letters and dashes.
    for (std::size_t at = text.find("\"--"); at != std::string::npos;
         at = text.find("\"--", at + 1)) {
      std::size_t end = at + 3;
      while (end < text.size() &&
             (std::islower(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-'))
        ++end;
      if (end == at + 3 || end >= text.size() || text[end] != '"' ||
          std::islower(static_cast<unsigned char>(text[at + 3])) == 0)
        continue;
      const std::string option = text.substr(at + 1, end - at - 1);
      if (option == "--help" || option == "--version") continue;
      EXPECT_EQ(documented.count(option), 1u) << option << " in " << file.path().filename();
    }
  }
}

TEST(CommandLineHelp, VersionAndTheWordsAroundTheNewForms) {
  const std::vector<std::pair<std::vector<std::string>, Expected>> cases = {
      {{"--version"}, {0, "ectally " ECTALLY_PROJECT_VERSION "\n", ""}},
      // Only the exact words, alone, are help or version.
      {{"--help", "param"}, {1, "", "ectally: --help takes 0 arguments, 1 given\n" + kHint}},
      {{"help", "addec"}, {1, "", "ectally: help takes 0 arguments, 1 given\n" + kHint}},
      {{"--version", "1"}, {1, "", "ectally: --version takes 0 arguments, 1 given\n" + kHint}},
      {{"--HELP"}, {1, "", "ectally: unknown command '--HELP'\n" + kHint}},
      {{"-help"}, {1, "", "ectally: unknown command '-help'\n" + kHint}},
      {{"-v"}, {1, "", "ectally: unknown command '-v'\n" + kHint}},
      {{"version"}, {1, "", "ectally: unknown command 'version'\n" + kHint}},
      {{"-"}, {1, "", "ectally: unknown command '-'\n" + kHint}},
      {{"@help"}, {1, "", "ectally: unknown command '@help'\n" + kHint}},
  };
  for (const auto& [args, expected] : cases) expect_run(args, "", expected);
  // After a command word, "--help" is that command's argument as it always was.
  const auto param = run_cli({"param", "--help"});
  EXPECT_EQ(param.status, 0);
  EXPECT_EQ(testing::split_on_space(param.out).size(), 4u);
}

// The commands that take a record folder answer their help words with their usage, not with
// a folder of that name that cannot be read.
TEST(CommandLineHelp, AuditAnswersItsHelpWordsWithItsUsage) {
  for (const std::string word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    const auto help = run_cli({"audit", word});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: ectally audit FOLDER\n\n", 0), 0u) << help.out;
    for (const std::string line : {"one space, its audit text", "\"line N: option K\"",
                                   "4 an audited ballot does not open.\n"})
      EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
}

// Every command word beyond the four exact ones, and each of its steps, answers "--help" and
// "-h" with its usage on standard output and status 0, never with a folder of that name that
// cannot be read.
TEST(CommandLineHelp, EveryCommandWordAnswersItsHelpWordsWithItsUsage) {
  const struct {
    std::vector<std::string> words;
    std::string first_line;
  } cases[] = {
      {{"verify"}, "usage: ectally verify FOLDER\n"},
      {{"audit"}, "usage: ectally audit FOLDER\n"},
      {{"election"}, "usage: ectally election STEP FOLDER ...\n"},
      {{"election", "new"}, "usage: ectally election new FOLDER --options N [--label TEXT]\n"},
      {{"election", "open"}, "usage: ectally election open FOLDER [--close-dealing]\n"},
      {{"election", "close"}, "usage: ectally election close FOLDER\n"},
      {{"election", "tally"}, "usage: ectally election tally FOLDER\n"},
      {{"election", "status"}, "usage: ectally election status FOLDER\n"},
      {{"trustee"}, "usage: ectally trustee STEP FOLDER K --secret FILE\n"},
      {{"trustee", "keygen"}, "usage: ectally trustee keygen FOLDER K --secret FILE\n"},
      {{"trustee", "decrypt"}, "usage: ectally trustee decrypt FOLDER K --secret FILE\n"},
      {{"trustee", "commit"}, "usage: ectally trustee commit FOLDER K --secret FILE\n"},
      {{"trustee", "reveal"}, "usage: ectally trustee reveal FOLDER K --secret FILE\n"},
      {{"trustee", "shares"}, "usage: ectally trustee shares FOLDER K --secret FILE\n"},
      {{"trustee", "check-shares"},
       "usage: ectally trustee check-shares FOLDER K --secret FILE [--complain-missing]\n"},
      {{"trustee", "answer"}, "usage: ectally trustee answer FOLDER K --secret FILE\n"},
      {{"vote"}, "usage: ectally vote FOLDER [--out FILE]\n"},
      {{"ballot-box"}, "usage: ectally ballot-box STEP FOLDER ...\n"},
      {{"ballot-box", "add"}, "usage: ectally ballot-box add FOLDER [--progress] [FILE...|-]\n"},
      {{"ballot-box", "find"}, "usage: ectally ballot-box find FOLDER CODE\n"},
      {{"manifest"}, "usage: ectally manifest STEP ...\n"},
      {{"manifest", "check"}, "usage: ectally manifest check FILE\n"},
      {{"board"}, "usage: ectally board FOLDER --out DIR [--unverified]\n"},
      {{"manifest", "make"},
       "usage: ectally manifest make --label TEXT --options NAME,... [--select K|MIN-MAX] "
       "[--contest NAME]\n"},
  };
  for (const auto& c : cases) {
    for (const std::string help : {"--help", "-h"}) {
      std::vector<std::string> args = c.words;
      args.push_back(help);
      SCOPED_TRACE(::testing::PrintToString(args));
      const auto run = run_cli(args);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out.substr(0, c.first_line.size()), c.first_line);
      EXPECT_NE(run.out.find("Exit status: 0 "), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("See ectally(1).\n"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.back(), '\n');
    }
  }
}

// A whole election made through the library, its public texts written to files.
class CommandLineFiles : public ::testing::Test {
 protected:
  static constexpr int kOptions = 3;

  void SetUp() override {
    char pattern[] = "/tmp/ectally-cli-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::string lines;
    for (const auto& share : election_.shares()) lines += share.public_line + "\n";
    ballots_ = election_.ballots({1, 3, 3, 2, 3}, kOptions);
    aggregate_ = testing::take(::addec(ballots_.c_str(), kOptions));
    partials_ = election_.partials(aggregate_, election_.everyone());
    write("params", election_.params());
    write("lines", lines);
    write("ballots", ballots_);
    write("aggregate", aggregate_);
    write("partials", partials_);
    write("partial of one", election_.partials(aggregate_, {0}));
    write("bad ballots", "AAA0 0 A=== 0");
    lines_ = lines;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string at(const std::string& name) const { return "@" + dir_ + "/" + name; }
  std::string cannot_read(const std::string& name, const std::string& why) const {
    return "ectally: cannot read '" + dir_ + "/" + name + "': " + why + "\n";
  }

  testing::Election election_{2};
  std::string dir_, lines_, ballots_, aggregate_, partials_;
};

TEST_F(CommandLineFiles, EachTextArgumentMayComeFromAFile) {
  const std::string& params = election_.params();
  const std::string& key = election_.joint_key();
  const std::string n = std::to_string(kOptions);
  const std::vector<std::tuple<std::vector<std::string>, std::string, Expected>> cases = {
      {{"combpk", at("params"), lines_}, "", {0, key, ""}},
      {{"combpk", params, at("lines")}, "", {0, key, ""}},
      {{"combpk", at("params"), at("lines")}, "", {0, key, ""}},
      {{"addec", at("ballots"), n}, "", {0, aggregate_, ""}},
      {{"tally", at("params"), aggregate_, partials_, n}, "", {0, "1 1 3", ""}},
      {{"tally", params, at("aggregate"), partials_, n}, "", {0, "1 1 3", ""}},
      {{"tally", params, aggregate_, at("partials"), n}, "", {0, "1 1 3", ""}},
      {{"tally", at("params"), at("aggregate"), at("partials"), n}, "", {0, "1 1 3", ""}},
      // "-" and @FILE mixed.
      {{"combpk", "-", at("lines")}, params, {0, key, ""}},
      {{"tally", at("params"), "-", at("partials"), n}, aggregate_, {0, "1 1 3", ""}},
      {{"tally", at("params"), at("aggregate"), "-", n}, partials_, {0, "1 1 3", ""}},
      // The same file twice is two streams of its own; parameters are no public lines.
      {{"combpk", at("params"), at("params")},
       "",
       {0, testing::take(::combpk(params.c_str(), params.c_str())),
        "ectally: warning: public_lines: 4 tokens are not a whole number of public lines (6 "
        "tokens each)\n"}},
      // Still at most one "-".
      {{"tally", "-", "-", at("partials"), n},
       params,
       {1, "", "ectally: only one text may be read from standard input (\"-\")\n" + kHint}},
      // A file that cannot be read is named, and nothing else runs.
      {{"addec", at("missing"), n},
       "",
       {1, "", cannot_read("missing", "No such file or directory")}},
      {{"tally", at("params"), at("aggregate"), at("missing"), n},
       "",
       {1, "", cannot_read("missing", "No such file or directory")}},
      {{"tally", params, "@" + dir_, partials_, n},
       "",
       {1, "", "ectally: cannot read '" + dir_ + "': Is a directory\n"}},
      {{"addec", "@", n}, "", {1, "", "ectally: cannot read '': No such file or directory\n"}},
      // A file's text goes through the same reading rules as any other.
      {{"addec", at("bad ballots"), "1"}, "", {2, "", testing::kInputFormatReport}},
  };
  for (const auto& [args, input, expected] : cases) expect_run(args, input, expected);
}

// The peak resident memory, in KiB, of the command line run with `args`, its output discarded.
long peak_memory_of(const std::vector<std::string>& args, int& status) {
  std::vector<std::string> argv{ECTALLY_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  int wait_status = 0;
  rusage usage{};
  wait4(child, &wait_status, 0, &usage);
  status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return usage.ru_maxrss;
}

TEST_F(CommandLineFiles, AFileIsReadAsAStreamNotLoadedWhole) {
  // 64 MiB of white space around the ballots: a reader that loaded the file whole would hold
  // it all at once.
  {
    std::ofstream big(dir_ + "/big", std::ios::binary);
    const std::string spaces(1 << 20, ' ');
    big << ballots_;
    for (int i = 0; i < 64; ++i) big << spaces;
    big << ballots_;
  }
  const std::string doubled = testing::take(::addec((ballots_ + ballots_).c_str(), kOptions));
  EXPECT_EQ(run_cli({"addec", at("big"), std::to_string(kOptions)}).out, doubled);
  int status = -1;
  const long peak = peak_memory_of({"addec", at("big"), std::to_string(kOptions)}, status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(peak, 48 * 1024) << "peak resident memory in KiB";
}

TEST_F(CommandLineFiles, CountsAtTheSearchBoundKeepTheirTextAndAreNamedOnStandardError) {
  const std::string& params = election_.params();
  const auto words = testing::split_on_space(params);
  const std::string g = words[0] + " " + words[1], h = words[2] + " " + words[3];
  // tally never reads the C1 of the aggregate; with no partials (an empty text, warned of)
  // each count is the small log of C2 itself: 1 for g, none below the bound for the random h.
  const std::string c1 = "AAA0 0 ";
  const std::string kEmptyPartials = "ectally: warning: partials: the text is empty\n";
  const auto warning = [](const std::string& options) {
    return "ectally: warning: no count below 100000 was found for " + options +
           " (written as 100000): a trustee's partial decryption is missing or repeated, or "
           "the inputs do not belong together\n";
  };
  const std::vector<std::pair<std::vector<std::string>, Expected>> cases = {
      {{"tally", params, c1 + g + " " + c1 + h + " " + c1 + g, "", "3"},
       {0, "1 100000 1", kEmptyPartials + warning("option 2")}},
      {{"tally", params, c1 + h + " " + c1 + g + " " + c1 + h, "", "3"},
       {0, "100000 1 100000", kEmptyPartials + warning("options 1, 3")}},
      // A trustee's partial decryption missing.
      {{"tally", params, aggregate_, at("partial of one"), "3"},
       {0, "100000 100000 100000", warning("options 1, 2, 3")}},
      // A repeated one.
      {{"tally", params, aggregate_, partials_ + partials_, "3"},
       {0, "100000 100000 100000", warning("options 1, 2, 3")}},
      {{"tally", params, aggregate_, partials_, "3"}, {0, "1 1 3", ""}},
      {{"tally", params, aggregate_, partials_, "0"},
       {0, "", "ectally: warning: option count '0' is outside 1 to 2147483647; read as 0\n"}},
  };
  for (const auto& [args, expected] : cases) expect_run(args, "", expected);
}

}  // namespace
}  // namespace ectally
