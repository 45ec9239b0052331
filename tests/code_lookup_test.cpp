// A voter's ballot code looked up in the box: through the box's code index when it answers
// truly, and otherwise, or for the lines it does not cover yet, by a scan of the box one line
// at a time; never a wrong line, never a wrong count of ballots, nothing written.
#include "record/code_lookup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "ectally_election.h"
#include "record/ballot_box.h"
#include "record/ballot_index.h"
#include "record/index_format.h"
#include "record/record.h"
#include "tests/box_lines.h"
#include "tests/election_folder.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

namespace fs = std::filesystem;

// The code is computed from the line by the same function that intake uses for the index, so the
// tests hold no codes of their own.
std::string code_of(int k) { return record::ballot_code_of_line(line_of_ballot(k)); }

// The box's writers' intake, both indexes kept; with `save` false the writer is killed after
// appending and before it writes an index.
void intake(const std::string& folder, const std::vector<int>& ballots, bool save = true) {
  // One call is one run of a writer. It opens the box with its two indexes, one keyed by the
  // ballot and one by the ballot code, takes in the new ballots, appends them and then saves both.
  const Folder record(folder);
  record::BallotBox box(record);
  record::BallotIndex in_box(record, box, ballot_of);
  record::BallotIndex codes(record, box, record::kCodeIndex, [](const std::string& line) {
    return record::ballot_code_of_line(line);
  });
  for (const int k : ballots) {
    const std::string line = line_of_ballot(k);
    // A ballot already in the box is left out of both indexes and not appended, so a repeated
    // number does not add a line.
    if (in_box.line_of(ballot_of(line)) != 0) continue;
    // Both indexes get the same lines in the same order, which keeps their line numbers in step
    // with each other and with the text appended below.
    in_box.add(ballot_of(line), line);
    codes.add(record::ballot_code_of_line(line), line);
  }
  // The box is written before the indexes. A writer that dies in between leaves indexes that cover
  // too few lines, which a lookup can make up for by scanning the rest; the other order would
  // leave them naming lines that do not exist.
  box.append(in_box.added());
  if (save) {
    in_box.save();
    codes.save();
  }
}

record::CodeFound find(const std::string& folder, const std::string& code) {
  // The folder is opened anew for each lookup, so no lookup gains from what an earlier one opened.
  return record::find_code(Folder(folder), code, ballot_of);
}

std::string codes_path(const std::string& folder) { return folder + "/" + record::kCodeIndexFile; }

TEST(CodeLookup, FindsEveryLineAndCountsTheBoxWhateverBecameOfTheIndex) {
  // The source is seeded with a fixed text, so that random damage can be repeated from run to run.
  SeededRandom random("CodeLookup");
  // The damage that can befall any index file comes from the shared list, here aimed at the code
  // index. The cases below add what can go wrong between an index and its box.
  std::vector<Mishap> mishaps = index_file_damage(codes_path);
  const std::vector<Mishap> more = {
      {"a fresh index", [](const std::string&, SeededRandom&) {}},
      {"lines added by hand after it",
       [](const std::string& f, SeededRandom&) {
         write_file(f + "/ballots", read_file(f + "/ballots") + box_text({7, 8}));
       }},
      {"lines added by a writer killed before it wrote the index",
       [](const std::string& f, SeededRandom&) {
         intake(f, {7, 8, 9}, false);
       }},
      {"lines added after it, the box's tail torn",
       [](const std::string& f, SeededRandom&) {
         // "b8 p" has no line feed and is no whole line: the box counts 7 lines, and ballot 8 must
         // not be found.
         write_file(f + "/ballots", read_file(f + "/ballots") + box_text({7}) + "b8 p");
       }},
      {"of another box",
       [](const std::string& f, SeededRandom&) {
         // This box has 6 lines too, so the number of lines alone cannot tell that the index
         // belongs to another one.
         write_file(f + "/ballots", box_text({11, 12, 13, 14, 15, 16}));
       }},
      {"covering more than the box",
       [](const std::string& f, SeededRandom&) {
         write_file(f + "/ballots", box_text({1, 2, 3, 4}));
       }},
      {"the ballot index in its place",
       [](const std::string& f, SeededRandom&) {
         // The file is a sound index of the same box but keyed by ballot and not by code, so it
         // must not be taken for a code index.
         fs::copy_file(f + "/" + record::kBallotIndexFile, codes_path(f),
                       fs::copy_options::overwrite_existing);
       }},
      {"two lines swapped behind its back, the last line kept",
       [](const std::string& f, SeededRandom&) {
         write_file(f + "/ballots", box_text({2, 1, 3, 4, 5, 6}));
       }},
      {"a slot forged to point a code at another ballot's line",
       [](const std::string& f, SeededRandom&) {
         const auto [offset, length] = place_of_line(read_file(f + "/ballots"), 5);
         forge_slot(codes_path(f), code_of(3),
                    [offset = offset, length = length](record::IndexSlot& slot) {
                      slot.offset = offset;
                      slot.length = length;
                      slot.line = 5;
                    });
       }},
      {"a slot forged to name a line past the lines it covers",
       [](const std::string& f, SeededRandom&) {
         // The index covers 6 lines, so the number 60 is impossible though the place still leads
         // to the right text.
         forge_slot(codes_path(f), code_of(3), [](record::IndexSlot& slot) { slot.line = 60; });
       }},
      {"a slot forged to name another line, its place kept",
       [](const std::string& f, SeededRandom&) {
         forge_slot(codes_path(f), code_of(3), [](record::IndexSlot& slot) { slot.line = 1; });
       }},
  };
  mishaps.insert(mishaps.end(), more.begin(), more.end());
  for (const Mishap& mishap : mishaps) {
    SCOPED_TRACE(mishap.what);
    TempFolder folder;
    write_file(folder.path() + "/ballots", "");
    intake(folder.path(), {1, 2, 3});
    // A second writer makes the index one that was saved, read back and extended, not only one
    // built in a single run.
    intake(folder.path(), {4, 5, 6});
    mishap.make(folder.path(), random);
    // The truth is the box's whole lines.
    const std::vector<std::string> lines =
        record::whole_lines(read_file(folder.path() + "/ballots"));
    // The snapshot is taken after the mishap, so that only what the lookups do can change it.
    const auto before = folder_files(folder.path());
    // The cases above use ballots from 1 to 9 and from 11 to 16, so each box is asked for ballots
    // it holds and for some it does not, 10 among them.
    for (int k = 1; k <= 16; ++k) {
      SCOPED_TRACE("b" + std::to_string(k));
      const auto there = std::find(lines.begin(), lines.end(), line_of_ballot(k));
      const record::CodeFound found = find(folder.path(), code_of(k));
      if (there == lines.end()) {
        EXPECT_EQ(found.line, 0u);
        // The count of ballots is checked only when the code is absent, where it must cover every
        // whole line, those past the index included.
        EXPECT_EQ(found.lines, lines.size());
      } else {
        EXPECT_EQ(found.line, static_cast<std::uint64_t>(there - lines.begin()) + 1);
      }
    }
    EXPECT_TRUE(folder_files(folder.path()) == before) << "a lookup wrote to the record";
  }
}

TEST(CodeLookup, AnIndexGrownPastItsFirstTableFindsEveryLine) {
  TempFolder folder;
  write_file(folder.path() + "/ballots", "");
  std::vector<int> ballots;
  for (int k = 1; k <= 1500; ++k) ballots.push_back(k);
  intake(folder.path(), ballots);
  // Steps of 37 sample 41 ballots between 1 and 1481, enough to reach all over the grown table
  // without 1500 lookups.
  for (int k = 1; k <= 1500; k += 37) EXPECT_EQ(find(folder.path(), code_of(k)).line, k);
  EXPECT_EQ(find(folder.path(), code_of(1501)).lines, 1500u);
}

TEST(CodeLookup, AReaderBesideAWriterNamesOnlyTrueLines) {
  // Ballot k is line k: every code the writer has added is found at its line, at any moment of
  // the writer's appends and index writes, and a code never added is in no line.
  SeededRandom random("CodeLookup beside a writer");
  constexpr int kBallots = 300;
  TempFolder folder;
  write_file(folder.path() + "/ballots", "");
  // Holds the highest ballot whose intake has ended. It is the only thing the two threads share in
  // memory; the rest passes through the files.
  std::atomic<int> added{0};
  std::thread writer([&] {
    for (int k = 1; k <= kBallots; ++k) {
      // Each seventh writer appends its line but saves no index, so the next writer and the reader
      // meet indexes that lag behind the box.
      intake(folder.path(), {k}, k % 7 != 0);  // now and then a writer killed before its index
      // Stored only after the line is in the box, so the reader never expects a ballot too early.
      // The box may be a line ahead of this number, but not behind it.
      added.store(k);
    }
  });
  int wrong = 0;
  // The reader goes on until the writer is done, and for at least 50 rounds should the writer
  // finish quickly.
  for (int round = 0; added.load() < kBallots || round < 50; ++round) {
    // Read once and before the lookups: the box only grows, so each lookup must find at least this
    // many lines.
    const int known = added.load();
    if (known == 0) continue;
    const int k = 1 + static_cast<int>(random.next() % static_cast<std::uint64_t>(known));
    const record::CodeFound found = find(folder.path(), code_of(k));
    const record::CodeFound none = find(folder.path(), code_of(kBallots + 1));
    // More lines than `known` are no mistake, since the writer may have appended since; fewer
    // would mean a count taken from a stale index.
    if (found.line != static_cast<std::uint64_t>(k) || none.line != 0 ||
        none.lines < static_cast<std::uint64_t>(known))
      ++wrong;
  }
  // The join comes before the check, and nothing above may leave the test early: destroying a
  // thread that has not been joined ends the whole program.
  writer.join();
  EXPECT_EQ(wrong, 0);
}

TEST(CodeLookup, AHugeForgedIndexIsReadNoFurtherThanItsCountOfSlots) {
  TempFolder folder;
  write_file(folder.path() + "/ballots", "");
  intake(folder.path(), {1, 2, 3, 4, 5, 6});
  // The index now claims far more slots than the 6 ballots need, and its size is the measure for
  // the limit below.
  const std::size_t size = write_full_index(folder.path(), record::kCodeIndex);
  // Ballot 3 is in the box and ballot 7 is not, so both a lookup that succeeds and one that ends
  // in nothing are held to the limit.
  for (const int k : {3, 7}) {
    SCOPED_TRACE("b" + std::to_string(k));
    const std::uint64_t before = bytes_read();
    const record::CodeFound found = find(folder.path(), code_of(k));
    EXPECT_EQ(found.line, k == 3 ? 3u : 0u);
    EXPECT_LT(bytes_read() - before, size / 64) << "bytes read, of an index of " << size;
  }
}

std::string find_through_library(const std::string& record, const std::string& code,
                                 ectally_status& status) {
  char* where = nullptr;
  ectally_error error{};
  status = ectally_election_find(record.c_str(), code.c_str(), &where, &error);
  // The message is read only on failure. On success the text of the answer goes to take, which
  // turns it into a string.
  return status == ECTALLY_OK ? take(where) : error.message;
}

TEST(CodeLookup, AFindInAFullBoxReadsAFewSlotsAndHoldsOneLine) {
  constexpr std::size_t kLines = 40000;
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 1, 1);
  const std::string& record = election.record;
  const std::vector<std::string> ballots = make_ballot_lines(record, 1, 1, 1);
  // A full box of lines shaped like a ballot line, each with a first token of its own.
  const std::size_t space = ballots[0].find(' ');
  // The number is padded with A on the left to the length of the real first token: 12 becomes a
  // run of A and then 12. So the lines are all of one length and differ from one another, and each
  // has a code of its own.
  const auto box_line = [&](std::size_t i) {
    const std::string number = std::to_string(i);
    return std::string(space - number.size(), 'A') + number + ballots[0].substr(space);
  };
  {
    // The inner block closes the stream, so that all lines are on disk before the size is taken.
    std::ofstream box(record + "/ballots", std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < kLines; ++i) box << box_line(i) << "\n";
  }
  const std::uint64_t box_size = fs::file_size(record + "/ballots");
  // The add builds the box's indexes; then a line goes in by hand, which no index covers.
  char* report = nullptr;
  ectally_error error{};
  ASSERT_EQ(ectally_election_add(record.c_str(), (ballots[0] + "\n").c_str(), &report, &error),
            ECTALLY_OK);
  ectally_free(report);
  const std::string by_hand = "B" + box_line(0).substr(1);
  std::ofstream(record + "/ballots", std::ios::binary | std::ios::app) << by_hand << "\n";
  const std::string absent(64, 'f');
  const std::string refusal = "no ballot with the code " + absent + " is in the box (" +
                              std::to_string(kLines + 2) + " ballots)";

  struct Asked {
    std::string code;
    std::string answer;
  };
  const std::vector<Asked> asked = {
      {record::ballot_code_of_line(box_line(kLines / 2)),
       "ballots line " + std::to_string(kLines / 2 + 1)},
      {record::ballot_code_of_line(ballots[0]), "ballots line " + std::to_string(kLines + 1)},
      {record::ballot_code_of_line(by_hand), "ballots line " + std::to_string(kLines + 2)},
      {absent, refusal},
  };
  for (const Asked& a : asked) {
    SCOPED_TRACE(a.answer);
    const std::uint64_t before = bytes_read();
    ectally_status status{};
    EXPECT_EQ(find_through_library(record, a.code, status), a.answer);
    EXPECT_EQ(status, a.code == absent ? ECTALLY_E_ARGUMENT : ECTALLY_OK);
    // A twentieth of the box leaves room for the slots, the line itself and the uncovered tail,
    // but not for a scan of the whole box.
    EXPECT_LT(bytes_read() - before, box_size / 20) << "bytes read, of a box of " << box_size;
  }

  // Without its indexes the box is scanned, a line at a time: the answers are the same, and
  // the memory a find or a status holds stays far below the box's size.
  fs::remove(record + "/" + record::kBallotIndexFile);
  fs::remove(record + "/" + record::kCodeIndexFile);
  // A child's peak counts this process's memory at the fork: the peak beyond a child that
  // reads nothing is the step's own.
  [[maybe_unused]] const long baseline = run_cli({"--help"}).peak_kib;
  for (const Asked& a : asked) {
    SCOPED_TRACE(a.answer);
    const testing::Run run = run_cli({"ballot-box", "find", record, a.code});
    if (a.code == absent) {
      EXPECT_EQ(run.err, "ectally: " + a.answer + "\n");
    } else {
      EXPECT_EQ(run.out, a.answer + "\n");
    }
#if !defined(ECTALLY_SANITIZED)
    // The peak is in KiB and the box size in bytes, hence the factor 1024. Sanitizers add much
    // memory of their own, so their builds skip this limit.
    EXPECT_LT((run.peak_kib - baseline) * 1024, static_cast<long>(box_size / 3)) << "peak KiB";
#endif
  }
  const testing::Run status = run_cli({"election", "status", record});
  EXPECT_NE(status.out.find("ballots: " + std::to_string(kLines + 2) + "\n"), std::string::npos)
      << status.out;
#if !defined(ECTALLY_SANITIZED)
  EXPECT_LT((status.peak_kib - baseline) * 1024, static_cast<long>(box_size / 3)) << "peak KiB";
#endif
}

// Makes the record read-only for the finds run in it and gives it back after.
class ReadOnly {
 public:
  ReadOnly(const std::string& folder, const std::string& record) : record_(record) {
    // Other users must be able to pass through the outer folder, or a find run as nobody could not
    // reach the record at all.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::directory_iterator(record))
      if (entry.is_regular_file())
        fs::permissions(entry.path(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Without write permission on the directory no new file can be made in it either, so an index
    // can be neither changed nor replaced.
    fs::permissions(record, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  }
  ~ReadOnly() {
    // Write permission comes back so that the next pass can remove an index and the temporary
    // folder can be deleted. It is added to what is there and replaces nothing.
    fs::permissions(record_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(record_))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  }

 private:
  std::string record_;
};

TEST(CodeLookup, AFindInARecordItMayNotWriteAnswersAsEver) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kBallots, 1, 1, 3);
  const std::string& record = election.record;
  // Root writes through any permission: the find runs as nobody then.
  std::vector<std::string> command = {ECTALLY_EXE, "ballot-box", "find", record};
  // The words go in front of the command, so that setpriv gives up root and then starts the
  // program with its arguments unchanged.
  if (::geteuid() == 0)
    command.insert(command.begin(),
                   {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  const std::string absent(64, '0');
  // The pass with the indexes must come first, because the removal in the second one is not
  // undone.
  for (const bool with_index : {true, false}) {
    SCOPED_TRACE(with_index ? "with its indexes" : "without them");
    if (!with_index) fs::remove(record + "/" + record::kCodeIndexFile);
    const auto before = folder_files(record);
    // Built after the removal and destroyed at the end of each pass, so the record is writable
    // again when the next pass starts.
    const ReadOnly read_only(folder.path(), record);
    for (std::size_t i = 0; i < election.ballot_lines.size(); ++i) {
      std::vector<std::string> argv = command;
      argv.push_back(record::ballot_code_of_line(election.ballot_lines[i]));
      const testing::Run run = run_program(argv);
      EXPECT_EQ(run.out, "ballots line " + std::to_string(i + 1) + "\n")
          << run.status << run.signal << run.err;
    }
    std::vector<std::string> argv = command;
    argv.push_back(absent);
    const testing::Run run = run_program(argv);
    EXPECT_EQ(run.err,
              "ectally: no ballot with the code " + absent + " is in the box (3 ballots)\n");
    // A find that misses the code index must do without it and leave nothing behind.
    EXPECT_EQ(folder_files(record), before);
  }
}

#if defined(ECTALLY_KILL_AT_WRITE)
TEST(CodeLookup, AfterAWriterKilledBetweenAnyTwoWritesEveryCodeNamesItsLine) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kBallots, 1, 1, 2);
  // Of these lines the first four form the batch whose add is killed, and the fifth is kept for
  // the add that follows.
  const std::vector<std::string> ballots = make_ballot_lines(election.record, 5, 1, 4);
  std::string batch_text;
  for (std::size_t i = 0; i < 4; ++i) batch_text += ballots[i] + "\n";
  write_file(folder.path() + "/batch", batch_text);
  write_file(folder.path() + "/next", ballots[4] + "\n");
  const std::string absent(64, 'e');
  bool ran_through = false;
  // Each round lets the add get one write further. The limit of 99 only stops a loop that would
  // never end.
  for (int at = 1; at < 100 && !ran_through; ++at) {
    SCOPED_TRACE("killed at write " + std::to_string(at));
    const std::string record = folder.path() + "/killed";
    // Every round starts from a fresh copy, so the damage of one kill never mixes with that of the
    // next.
    fs::remove_all(record);
    fs::copy(election.record, record);
    RunOptions options;
    options.environment = {std::string("LD_PRELOAD=") + ECTALLY_KILL_AT_WRITE,
                           "ECTALLY_KILL_AT_WRITE=" + std::to_string(at)};
    // An add that does not die by SIGKILL has fewer writes than `at`. That last state is still
    // checked below before the loop ends.
    ran_through =
        run_cli({"ballot-box", "add", record, folder.path() + "/batch"}, options).signal != SIGKILL;
    // As the killed writer left the record, and once the next add has mended its indexes.
    for (const bool mended : {false, true}) {
      SCOPED_TRACE(mended ? "after the next add" : "as the killed writer left it");
      if (mended) {
        // The next add has to succeed on whatever the killed one left, before the lookups are made
        // again.
        ASSERT_EQ(run_cli({"ballot-box", "add", record, folder.path() + "/next"}).status, 0);
      }
      // The box itself is the truth here: a batch cut off by the kill counts with the whole lines
      // that reached the file, and a torn last line does not count.
      const std::vector<std::string> lines = record::whole_lines(read_file(record + "/ballots"));
      for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(find(record, record::ballot_code_of_line(lines[i])).line, i + 1);
      const record::CodeFound none = find(record, absent);
      EXPECT_EQ(none.line, 0u);
      EXPECT_EQ(none.lines, lines.size());
    }
  }
  // Without this check the test could pass by reaching the limit of 99, with the later writes of
  // the add never tried.
  EXPECT_TRUE(ran_through);
}
#endif

}  // namespace
}  // namespace ectally::testing
