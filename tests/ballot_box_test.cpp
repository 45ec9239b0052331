// The record under stress: many intake processes adding to one ballot box at once, and many
// trustees making one key at once. No ballot is lost, repeated or torn, and one key is made;
// an intake run again takes what it lacks. Steps killed part way are the crash matrix's
// (crash_matrix_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "ectally_election.h"
#include "record/ballot_index.h"
#include "record/record.h"
#include "tests/box_lines.h"
#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

std::vector<std::string> box_lines(const std::string& record) {
  std::vector<std::string> lines;
  const std::string text = read_file(record + "/ballots");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "a torn last line";
  return lines;
}

ectally_status add(const std::string& record, const std::vector<std::string>& lines,
                   std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < from + count; ++i) text += lines[i] + "\n";
  char* report = nullptr;
  ectally_error error{};
  const ectally_status status = ectally_election_add(record.c_str(), text.c_str(), &report, &error);
  ectally_free(report);
  return status;
}

TEST(BallotBox, SixteenWritersAtOnceLoseRepeatAndTearNoBallot) {
#if defined(ECTALLY_SANITIZED) || defined(ECTALLY_VERIFY)
  // The sanitizers and the field's invariant checks make each proof many times slower: the
  // same sixteen writers take turns as often, with fewer ballots each.
  constexpr std::size_t kWriters = 16, kEach = 50, kBatch = 5;
#else
  constexpr std::size_t kWriters = 16, kEach = 500, kBatch = 25;
#endif
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 1, 1);
  const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  const std::vector<std::string> lines =
      make_ballot_lines(election.record, kWriters * kEach, 1, threads);
  std::vector<pid_t> writers;
  for (std::size_t w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool all = true;
      for (std::size_t b = 0; b < kEach; b += kBatch)
        all = add(election.record, lines, w * kEach + b, kBatch) == ECTALLY_OK && all;
      _exit(all ? 0 : 1);
    }
    writers.push_back(child);
  }
  for (const pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's ballot was refused";
  }
  const std::vector<std::string> in_box = box_lines(election.record);
  EXPECT_EQ(in_box.size(), lines.size());
  std::multiset<std::string> expected(lines.begin(), lines.end());
  std::multiset<std::string> found(in_box.begin(), in_box.end());
  EXPECT_TRUE(expected == found) << "the box differs from the ballots handed in";
  // The index the writers kept in turn names each ballot's line: handed in again, each line
  // is in the box already.
  std::string again, expected_report;
  for (const std::size_t line : {std::size_t{0}, in_box.size() / 2, in_box.size() - 1}) {
    again += in_box[line] + "\n";
    expected_report += "already " + record::ballot_code_of_line(in_box[line]) + " ballots line " +
                       std::to_string(line + 1) + "\n";
  }
  char* report = nullptr;
  ectally_error error{};
  EXPECT_EQ(ectally_election_add(election.record.c_str(), again.c_str(), &report, &error),
            ECTALLY_OK);
  EXPECT_EQ(std::string(report ? report : ""), expected_report);
  ectally_free(report);
  EXPECT_EQ(box_lines(election.record), in_box);
}

// Trustees making the same trustee's key at once: one of them makes it, the others are told
// it is made, and the record holds that one's public line with its own proof.
TEST(BallotBox, OneKeyOfManyMadeAtOnceIsWholeAndTheOthersAreRefused) {
  constexpr int kTrustees = 8;
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kNew, 1, 0);
  std::vector<pid_t> makers;
  for (int m = 0; m < kTrustees; ++m) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string secret = folder.path() + "/secret-" + std::to_string(m);
      ectally_error error{};
      _exit(ectally_election_keygen(election.record.c_str(), 1, secret.c_str(), &error));
    }
    makers.push_back(child);
  }
  int made = 0;
  for (const pid_t maker : makers) {
    int status = 0;
    ASSERT_EQ(waitpid(maker, &status, 0), maker);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == ECTALLY_OK)
      ++made;
    else
      EXPECT_EQ(WEXITSTATUS(status), ECTALLY_E_STEP);
  }
  EXPECT_EQ(made, 1);
  char* text = nullptr;
  ectally_error error{};
  EXPECT_EQ(ectally_election_open(election.record.c_str(), &text, &error), ECTALLY_OK)
      << error.message;
  ectally_free(text);
}

// An intake run again after it was stopped: the lines it had put in the box are in it already,
// byte for byte, and have their codes printed again; another line of a ballot in the box is
// still refused.
struct AddedAgain {
  const char* what;
  std::vector<std::string> box;                   // the box's lines before
  std::vector<std::vector<std::string>> sources;  // the files handed in, their lines
  int status;
  std::string out;
  std::string err;
};

TEST(BallotBox, ALineInTheBoxAlreadyHasItsCodePrintedAgain) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 1, 1);
  const std::vector<std::string> l = make_ballot_lines(election.record, 5, 1, 4);
  std::vector<std::string> c;
  for (const std::string& line : l) c.push_back(record::ballot_code_of_line(line) + "\n");
  // Line 1's ballot with a proof of its own, put in the box by hand.
  const std::string other_proof =
      l[0].substr(0, l[0].rfind(' ')) + " " + l[1].substr(l[1].rfind(' ') + 1);
  const std::vector<AddedAgain> cases = {
      {"an intake that had put three of its five in the box, and a line twice",
       {l[0], l[1], l[2]},
       {{l[0], l[1], l[2], l[3], l[4], l[3]}},
       0,
       c[0] + c[1] + c[2] + c[3] + c[4] + c[3],
       "ectally: 6 ballot lines: 2 taken, 4 in the box already, 0 refused\n"},
      {"one line handed in again", {l[0], l[1], l[2]}, {{l[1]}}, 0, c[1], ""},
      {"two files, one of them refused a line",
       {l[0], l[1], l[2]},
       {{l[2], l[3]}, {l[4], "AAAA"}},
       2,
       c[2] + c[3] + c[4],
       "ectally: source-2 line 2: 1 token from token 1 (\"AAAA\"), but a ballot of this 1-option "
       "election with its proof has 26 (a ballot of another election?)\n"
       "ectally: 4 ballot lines: 2 taken, 1 in the box already, 1 refused\n"},
      {"a line of a ballot in the box with another proof",
       {other_proof, l[1]},
       {{l[0], l[2]}},
       2,
       c[2],
       "ectally: source-1 line 1: the same ballot as ballots line 1: it is in the box already\n"
       "ectally: 2 ballot lines: 1 taken, 0 in the box already, 1 refused\n"},
  };
  for (const AddedAgain& added : cases) {
    SCOPED_TRACE(added.what);
    const std::string record = folder.path() + "/again";
    std::filesystem::remove_all(record);
    std::filesystem::copy(election.record, record);
    std::string box;
    for (const std::string& line : added.box) box += line + "\n";
    write_file(record + "/ballots", box);
    std::vector<std::string> words = {"ballot-box", "add", record};
    for (std::size_t i = 0; i < added.sources.size(); ++i) {
      std::string text;
      for (const std::string& line : added.sources[i]) text += line + "\n";
      words.push_back(folder.path() + "/source-" + std::to_string(i + 1));
      write_file(words.back(), text);
    }
    const testing::Run run = run_cli(words);
    EXPECT_EQ(run.status, added.status);
    EXPECT_EQ(run.out, added.out);
    std::string err = run.err;
    for (std::size_t at; (at = err.find(folder.path() + "/")) != std::string::npos;)
      err.erase(at, folder.path().size() + 1);
    EXPECT_EQ(err, added.err);
    // Each ballot once in the box, the lines in it before first.
    std::vector<std::string> expected = added.box;
    for (const auto& source : added.sources)
      for (const std::string& line : source)
        if (std::find(expected.begin(), expected.end(), line) == expected.end() && line != l[0] &&
            line != "AAAA")
          expected.push_back(line);
    EXPECT_EQ(box_lines(record), expected);
  }
}

TEST(BallotBox, ACloseRefusesABoxHoldingABallotTwiceAndCountsItOnceMended) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kBallots, 1, 1, 3);
  const std::string box = read_file(election.record + "/ballots");
  // A ballot copied by hand, or let in through a damaged index, after the others.
  write_file(election.record + "/ballots", box + election.ballot_lines[1] + "\n");
  char* summary = nullptr;
  ectally_error error{};
  EXPECT_EQ(ectally_election_close(election.record.c_str(), &summary, &error), ECTALLY_E_INVALID);
  ectally_free(summary);
  EXPECT_STREQ(error.message,
               "ballots line 4: the same ballot as line 2, which would be counted twice: the box "
               "stays open, nothing changed");
  EXPECT_FALSE(std::filesystem::exists(election.record + "/aggregate"));
  write_file(election.record + "/ballots", box);
  EXPECT_EQ(ectally_election_close(election.record.c_str(), &summary, &error), ECTALLY_OK)
      << error.message;
  EXPECT_EQ(take(summary), "the ballot box is closed: the aggregate of 3 ballots");
}

TEST(BallotBox, AZeroedSlotOfTheIndexLetsNoBallotInTwice) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kBallots, 1, 1, 3);
  const std::string index = election.record + "/" + record::kBallotIndexFile;
  std::string text = read_file(index);
  text.replace(first_used_slot(text), record::kIndexSlotBytes,
               std::string(record::kIndexSlotBytes, '\0'));
  write_file(index, text);
  const std::string box = read_file(election.record + "/ballots");
  std::string codes;
  for (const std::string& line : election.ballot_lines)
    codes += record::ballot_code_of_line(line) + "\n";
  const testing::Run run = run_cli({"ballot-box", "add", election.record}, box);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, codes);
  EXPECT_EQ(run.err, "ectally: 3 ballot lines: 0 taken, 3 in the box already, 0 refused\n");
  EXPECT_EQ(read_file(election.record + "/ballots"), box);
  EXPECT_EQ(run_cli({"election", "close", election.record}).out,
            "the ballot box is closed: the aggregate of 3 ballots\n");
}

// An add refused as a whole (the election not open) is one refusal, whatever the number of its
// files, and counts every line of every file as refused.
TEST(BallotBox, AnAddRefusedWholeSaysSoOnceAndCountsEveryLine) {
  TempFolder folder;
  const StagedElection open = stage_election(folder.path(), Stage::kOpen, 1, 1);
  const std::vector<std::string> lines = make_ballot_lines(open.record, 3, 1, 3);
  const std::string keys = folder.path() + "/keys";
  std::filesystem::create_directory(keys);
  stage_election(keys, Stage::kKeys, 1, 1);
  write_file(folder.path() + "/first", lines[0] + "\n" + lines[1] + "\n");
  write_file(folder.path() + "/second", lines[2] + "\n");
  const std::string record = keys + "/record";
  const auto before = folder_files(record);
  const testing::Run run =
      run_cli({"ballot-box", "add", record, folder.path() + "/first", folder.path() + "/second"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "ectally: the election is not open yet (no joint-key): run 'ectally election open " +
                record + "' once every trustee has made a key\n" +
                "ectally: 3 ballot lines: 0 taken, 0 in the box already, 3 refused\n");
  EXPECT_EQ(folder_files(record), before);
}

#if defined(ECTALLY_FAIL_WRITE)
TEST(BallotBox, AnAddOnAFullDiskTakesAllItsBallotsOrNone) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kBallots, 1, 1, 2);
  const std::vector<std::string> batch = make_ballot_lines(election.record, 7, 1, 4);
  std::string text, codes;
  for (const std::string& line : batch) {
    text += line + "\n";
    codes += record::ballot_code_of_line(line) + "\n";
  }
  write_file(folder.path() + "/batch", text);
  // The same ballots in two files, the fifth ballot the second file's first: one add of both
  // is one commit.
  std::size_t first_file = 0;  // the first four lines, whatever their lengths
  for (std::size_t i = 0; i < 4; ++i) first_file += batch[i].size() + 1;
  write_file(folder.path() + "/batch-1", text.substr(0, first_file));
  write_file(folder.path() + "/batch-2", text.substr(first_file));
  struct Room {
    const char* what;
    std::size_t bytes;  // written before the disk is full
    std::vector<std::string> files;
  };
  const std::vector<Room> rooms = {
      {"the disk fills in the fifth ballot", first_file + 10, {"batch"}},
      {"the disk takes every byte and fails the flush", text.size(), {"batch"}},
      {"two files, the disk full in the second", first_file + 10, {"batch-1", "batch-2"}},
      {"two files, the flush fails", text.size(), {"batch-1", "batch-2"}},
  };
  for (const Room& room : rooms) {
    SCOPED_TRACE(room.what);
    const std::string record = folder.path() + "/full";
    fs::remove_all(record);
    fs::copy(election.record, record);
    const auto before = folder_files(record);
    std::vector<std::string> words = {"ballot-box", "add", record};
    for (const std::string& file : room.files) words.push_back(folder.path() + "/" + file);
    RunOptions options;
    options.environment = {std::string("LD_PRELOAD=") + ECTALLY_FAIL_WRITE,
                           "ECTALLY_FAIL_WRITE_AFTER=" + std::to_string(room.bytes)};
    const testing::Run run = run_cli(words, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "ectally: ballots: No space left on device: none of the 7 ballots of this add was "
              "taken, the box is as it was\n"
              "ectally: 7 ballot lines: 0 taken, 0 in the box already, 7 refused\n");
    EXPECT_EQ(folder_files(record), before) << "the box or its indexes changed";
    // Handed in again once there is room, each ballot is taken once and found at its line.
    const testing::Run again = run_cli(words);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, codes);
    for (std::size_t i = 0; i < batch.size(); ++i)
      EXPECT_EQ(run_cli({"ballot-box", "find", record, record::ballot_code_of_line(batch[i])}).out,
                "ballots line " + std::to_string(i + 3) + "\n");
    EXPECT_EQ(box_lines(record).size(), 9u);
  }
}
#endif

TEST(BallotBox, AnAddOnAFullFileSystemLeavesTheBoxAsItWas) {
  // A real full disk: a small tmpfs in a mount namespace of its own, which is root's to make.
  if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/unshare"))
    GTEST_SKIP() << "mounting a tmpfs needs root and unshare";
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kBallots, 1, 1, 2);
  std::string text, codes;
  for (const std::string& line : make_ballot_lines(election.record, 7, 1, 4)) {
    text += line + "\n";
    codes += record::ballot_code_of_line(line) + "\n";
  }
  write_file(folder.path() + "/batch", text);
  const std::string disk = folder.path() + "/disk", out = folder.path() + "/out";
  std::filesystem::create_directory(disk);
  std::filesystem::create_directory(out);
  const std::string add =
      std::string(ECTALLY_EXE) + " ballot-box add " + disk + "/r " + folder.path() + "/batch";
  // Every byte of the disk taken but the slack of the box's last page: the append takes a
  // part of the batch, then the disk is full.
  const std::vector<std::string> steps = {
      "mount -t tmpfs -o size=1m tmpfs " + disk,
      "cp -a " + election.record + " " + disk + "/r",
      "cp " + disk + "/r/ballots " + out + "/before",
      "(dd if=/dev/zero of=" + disk + "/fill bs=4096 2>/dev/null; true)",
      "{ " + add + " >" + out + "/full.out 2>" + out + "/full.err; echo $? >" + out +
          "/full.status; }",
      "cp " + disk + "/r/ballots " + out + "/after",
      "rm " + disk + "/fill",
      "{ " + add + " >" + out + "/room.out 2>" + out + "/room.err; echo $? >" + out +
          "/room.status; }",
  };
  std::string script;
  for (const std::string& step : steps) script += (script.empty() ? "" : " && ") + step;
  const testing::Run run = run_program({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script});
  if (run.status != 0 || !std::filesystem::exists(out + "/full.status"))
    GTEST_SKIP() << "no tmpfs could be mounted: " << run.err;
  EXPECT_EQ(read_file(out + "/full.status"), "2\n");
  EXPECT_EQ(read_file(out + "/full.out"), "");
  EXPECT_EQ(read_file(out + "/full.err"),
            "ectally: ballots: No space left on device: none of the 7 ballots of this add was "
            "taken, the box is as it was\n"
            "ectally: 7 ballot lines: 0 taken, 0 in the box already, 7 refused\n");
  EXPECT_EQ(read_file(out + "/after"), read_file(out + "/before"));
  EXPECT_EQ(read_file(out + "/room.status"), "0\n") << read_file(out + "/room.err");
  EXPECT_EQ(read_file(out + "/room.out"), codes);
}

// Runs the command line with standard error on a pseudo-terminal and the other streams on
// /dev/null: what it wrote on the terminal, and its exit status.
std::pair<std::string, int> run_on_terminal(const std::vector<std::string>& args) {
  int terminal = -1, child_side = -1;
  if (::openpty(&terminal, &child_side, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return {"", -1};
  }
  std::vector<std::string> words = {ECTALLY_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(child_side, STDERR_FILENO);
    ::execv(ECTALLY_EXE, argv.data());
    ::_exit(127);
  }
  ::close(child_side);
  std::string text;
  char buffer[4096];
  // The terminal reads EIO once the child's side is closed.
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// --progress counts the lines on a terminal, written over itself, and shows no ballot; without
// a terminal, or without the option, standard error is as it ever was.
TEST(BallotBox, AnAddShowsItsProgressOnlyOnATerminalThatAskedForIt) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 1, 1);
  const std::vector<std::string> lines = make_ballot_lines(election.record, 3, 1, 3);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  write_file(folder.path() + "/batch", text);
  const std::string summary = "ectally: 3 ballot lines: 3 taken, 0 in the box already, 0 refused";
  struct Case {
    const char* what;
    bool terminal;
    bool progress;
  };
  const Case cases[] = {
      {"a terminal that asked", true, true},
      {"a terminal that did not ask", true, false},
      {"a pipe that asked", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = folder.path() + "/progress";
    std::filesystem::remove_all(record);
    std::filesystem::copy(election.record, record);
    std::vector<std::string> words = {"ballot-box", "add", record};
    if (c.progress) words.push_back("--progress");
    words.push_back(folder.path() + "/batch");
    if (!c.terminal) {
      const testing::Run run = run_cli(words);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, summary + "\n");
      continue;
    }
    const auto [shown, status] = run_on_terminal(words);
    EXPECT_EQ(status, 0);
    // The terminal ends each line with CR LF.
    const std::string progress = "\rectally: 3 ballot lines read and checked (";
    if (c.progress) {
      EXPECT_EQ(shown.rfind(progress, 0), 0u) << shown;
      EXPECT_NE(shown.find(" a second)\r\033[K" + summary + "\r\n"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, summary + "\r\n");
    }
    for (const std::string& line : lines)
      EXPECT_EQ(shown.find(line.substr(0, 44)), std::string::npos) << "a ballot on the terminal";
    EXPECT_EQ(box_lines(record), lines);
  }
}

// An add of many lines holds a batch of them, not all: eight times the lines on standard input
// (eight ballots over and over, each taken once) cost no more memory than a quarter of the
// text they add.
TEST(BallotBox, AnAddOfManyLinesHoldsABatchOfThemNotAll) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 1, 1);
  const std::vector<std::string> lines = make_ballot_lines(election.record, 8, 1, 4);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  struct Peak {
    std::size_t repeats;
    long kib = 0;
  };
  Peak peaks[] = {{1000}, {8000}};
  for (Peak& peak : peaks) {
    const std::string record = folder.path() + "/many";
    std::filesystem::remove_all(record);
    std::filesystem::copy(election.record, record);
    RunOptions options;
    options.input = text;
    options.input_repeat = peak.repeats;
    const testing::Run run = run_cli({"ballot-box", "add", record}, options);
    EXPECT_EQ(run.status, 0);
    const std::size_t total = lines.size() * peak.repeats;
    EXPECT_EQ(run.err, "ectally: " + std::to_string(total) + " ballot lines: 8 taken, " +
                           std::to_string(total - 8) + " in the box already, 0 refused\n");
    EXPECT_EQ(box_lines(record), lines);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), static_cast<long>(total));
    peak.kib = run.peak_kib;
  }
#if !defined(ECTALLY_SANITIZED)
  const std::size_t more_bytes = text.size() * (peaks[1].repeats - peaks[0].repeats);
  EXPECT_LT((peaks[1].kib - peaks[0].kib) * 1024, static_cast<long>(more_bytes / 4))
      << "peak KiB " << peaks[0].kib << " and " << peaks[1].kib << ", for " << more_bytes
      << " more bytes of lines";
#endif
}

}  // namespace
}  // namespace ectally::testing
