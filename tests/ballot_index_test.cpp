// The ballot box's index: a writer finds the earlier copy of a ballot by a few slots, and an
// index that is missing, stale, garbled or written for another box is mended from the box, so
// that no duplicate gets in and no new ballot is refused, even after a writer killed between
// any two of its writes.
#include "record/ballot_index.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "ectally_election.h"
#include "record/ballot_box.h"
#include "record/record.h"
#include "tests/box_lines.h"
#include "tests/election_folder.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

namespace fs = std::filesystem;

// The intake's use of the box: each line's earlier line, 0 for one taken, and the taken lines
// appended; with `take` false the box is only looked up.
std::vector<std::size_t> intake(const std::string& folder, const std::vector<int>& ballots,
                                bool take = true) {
  const Folder record(folder);
  record::BallotBox box(record);
  record::BallotIndex index(record, box, ballot_of);
  std::vector<std::size_t> earlier;
  for (const int k : ballots) {
    const std::string line = line_of_ballot(k);
    earlier.push_back(index.line_of(ballot_of(line)));
    if (take && earlier.back() == 0) index.add(ballot_of(line), line);
  }
  if (take) {
    box.append(index.added());
    index.save();
  }
  return earlier;
}

std::string index_path(const std::string& folder) {
  return folder + "/" + record::kBallotIndexFile;
}

TEST(BallotIndex, NamesTheEarlierLineAcrossAddsAndWithinOneAdd) {
  TempFolder folder;
  write_file(folder.path() + "/ballots", "");
  EXPECT_EQ(intake(folder.path(), {1, 2, 3}), (std::vector<std::size_t>{0, 0, 0}));
  EXPECT_TRUE(fs::exists(index_path(folder.path())));
  EXPECT_EQ(intake(folder.path(), {4, 2, 4, 5, 1, 5}),
            (std::vector<std::size_t>{0, 2, 4, 0, 1, 5}));
  EXPECT_EQ(read_file(folder.path() + "/ballots"), box_text({1, 2, 3, 4, 5}));
  // Past the first table's size: the index grows and keeps every line.
  std::vector<int> many;
  for (int k = 6; k <= 1500; ++k) many.push_back(k);
  EXPECT_EQ(intake(folder.path(), many), std::vector<std::size_t>(many.size(), 0));
  many.insert(many.begin(), {1, 2, 3, 4, 5});
  std::vector<std::size_t> lines;
  for (std::size_t i = 0; i < many.size(); ++i) lines.push_back(i + 1);
  EXPECT_EQ(intake(folder.path(), many, false), lines);
}

TEST(BallotIndex, ADigestPointingAtAnotherBallotsLineRefusesNothing) {
  // The index's slot for b1 points at line 1, which now holds b9, of the same length: the
  // digest matches, the line does not, and b1 is taken.
  TempFolder folder;
  write_file(folder.path() + "/ballots", "");
  intake(folder.path(), {1, 2});
  write_file(folder.path() + "/ballots", box_text({9, 2}));
  EXPECT_EQ(intake(folder.path(), {1, 2}), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(read_file(folder.path() + "/ballots"), box_text({9, 2, 1}));
}

TEST(BallotIndex, AMissingStaleOrGarbledIndexIsMendedFromTheBox) {
  SeededRandom random("BallotIndex");
  std::vector<Mishap> mishaps = index_file_damage(index_path);
  const std::vector<Mishap> more = {
      {"covering more than the box",
       [](const std::string& f, SeededRandom&) {
         write_file(f + "/ballots", box_text({1, 2, 3, 4}));
       }},
      {"covering less than the box",
       [](const std::string& f, SeededRandom&) {
         write_file(f + "/ballots", box_text({1, 2, 3, 4, 5, 6, 7, 8}));
       }},
      {"covering less, the box's tail torn",
       [](const std::string& f, SeededRandom&) {
         write_file(f + "/ballots", box_text({1, 2, 3, 4, 5, 6, 7}) + "b8 p");
       }},
      {"of another box",
       [](const std::string& f, SeededRandom&) {
         write_file(f + "/ballots", box_text({11, 12, 13, 14, 15, 16}));
       }},
      {"a slot forged to name a line past the box's",
       [](const std::string& f, SeededRandom&) {
         forge_slot(index_path(f), "b3", [](record::IndexSlot& slot) { slot.line = 60; });
       }},
  };
  mishaps.insert(mishaps.end(), more.begin(), more.end());
  for (const Mishap& mishap : mishaps) {
    SCOPED_TRACE(mishap.what);
    TempFolder folder;
    write_file(folder.path() + "/ballots", "");
    intake(folder.path(), {1, 2, 3});
    intake(folder.path(), {4, 5, 6});
    mishap.make(folder.path(), random);
    // The box as the next writer finds it, a torn tail cut.
    std::vector<int> in_box;
    for (const std::string& line : record::whole_lines(read_file(folder.path() + "/ballots")))
      in_box.push_back(std::stoi(line.substr(1, line.find(' ') - 1)));
    std::vector<std::size_t> lines;
    for (std::size_t i = 0; i < in_box.size(); ++i) lines.push_back(i + 1);
    std::vector<int> asked = in_box;
    asked.push_back(8);
    asked.push_back(100);
    const auto eight = std::find(in_box.begin(), in_box.end(), 8);
    lines.push_back(eight == in_box.end() ? 0
                                          : static_cast<std::size_t>(eight - in_box.begin()) + 1);
    lines.push_back(0);
    // Looking up leaves the index as it was (the box loses only a torn tail, as ever).
    auto before = folder_files(folder.path());
    EXPECT_EQ(intake(folder.path(), asked, false), lines);
    auto after = folder_files(folder.path());
    before.erase("ballots");
    after.erase("ballots");
    EXPECT_TRUE(after == before) << "the index was written by a lookup";
    // An add mends the index, which then answers as the box does.
    EXPECT_EQ(intake(folder.path(), {100, in_box[0]}), (std::vector<std::size_t>{0, 1}));
    in_box.push_back(100);
    asked = in_box;
    lines.clear();
    for (std::size_t i = 0; i < in_box.size(); ++i) lines.push_back(i + 1);
    EXPECT_EQ(intake(folder.path(), asked, false), lines);
    EXPECT_EQ(read_file(folder.path() + "/ballots"), box_text(in_box));
  }
}

// The report of a line handed in again, which is line `n` of the box.
std::string already(const std::string& line, std::size_t n) {
  return "already " + record::ballot_code_of_line(line) + " ballots line " + std::to_string(n);
}

// The library's intake of `lines`, one report line per ballot line.
std::vector<std::string> add(const std::string& record, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  char* report = nullptr;
  ectally_error error{};
  (void)ectally_election_add(record.c_str(), text.c_str(), &report, &error);
  std::vector<std::string> out = record::whole_lines(report ? report : "");
  ectally_free(report);
  return out;
}

TEST(BallotIndex, AnAddThatTakesNothingWritesNoIndex) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kBallots, 1, 1, 2);
  fs::remove(index_path(election.record));
  const auto before = folder_files(election.record);
  const std::vector<std::string> report = add(election.record, {election.ballot_lines[1]});
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0], already(election.ballot_lines[1], 2));
  EXPECT_EQ(folder_files(election.record), before);
}

TEST(BallotIndex, AnAddReadsItsOwnBallotsNotTheWholeBox) {
  constexpr std::size_t kLines = 20000;
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kOpen, 1, 1);
  const std::vector<std::string> ballots = make_ballot_lines(election.record, 3, 1, 1);
  // A full box of lines shaped like the first ballot, each with a first token of its own.
  const std::size_t space = ballots[0].find(' ');
  std::string box;
  for (std::size_t i = 0; i < kLines; ++i) {
    const std::string number = std::to_string(i);
    box += std::string(space - number.size(), 'A') + number + ballots[0].substr(space) + "\n";
  }
  write_file(election.record + "/ballots", box);
  // The first add builds the index from the box; the next one reads a few of its slots.
  ASSERT_EQ(add(election.record, {ballots[1]})[0].rfind("accepted ", 0), 0u);
  const std::uint64_t before = bytes_read();
  const std::vector<std::string> report = add(election.record, {ballots[2], ballots[1]});
  const std::uint64_t read = bytes_read() - before;
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0].rfind("accepted ", 0), 0u) << report[0];
  EXPECT_EQ(report[1], already(ballots[1], kLines + 1));
  EXPECT_LT(read, box.size() / 20) << "bytes read by the add, of a box of " << box.size();
}

TEST(BallotIndex, AHugeForgedIndexIsReadNoFurtherThanItsCountOfSlots) {
  TempFolder folder;
  write_file(folder.path() + "/ballots", "");
  intake(folder.path(), {1, 2, 3, 4, 5, 6});
  const std::size_t size = write_full_index(folder.path(), record::kBallotIndex);
  const std::uint64_t before = bytes_read();
  EXPECT_EQ(intake(folder.path(), {3, 7, 3}), (std::vector<std::size_t>{3, 0, 3}));
  EXPECT_LT(bytes_read() - before, size / 64) << "bytes read, of an index of " << size;
  EXPECT_EQ(read_file(folder.path() + "/ballots"), box_text({1, 2, 3, 4, 5, 6, 7}));
}

#if defined(ECTALLY_KILL_AT_WRITE)
// A box of `prior` ballots before the add that is killed: none yet, an index to extend, and
// one whose table is full enough that the add doubles it.
struct KilledAdd {
  const char* what;
  std::size_t prior;
};

TEST(BallotIndex, AWriterKilledBetweenAnyTwoWritesLetsNoDuplicateInAndRefusesNoNewBallot) {
  constexpr std::size_t kBatch = 3;
  const std::vector<KilledAdd> adds = {
      {"the first add", 0}, {"an add to an indexed box", 2}, {"an add that grows the index", 512}};
  for (const KilledAdd& killed : adds) {
    SCOPED_TRACE(killed.what);
    TempFolder folder;
    const StagedElection election = stage_election(folder.path(), Stage::kOpen, 1, 1);
    const std::vector<std::string> ballots =
        make_ballot_lines(election.record, killed.prior + kBatch + 1, 1, 4);
    const std::vector<std::string> prior(ballots.begin(),
                                         ballots.begin() + static_cast<long>(killed.prior));
    const std::vector<std::string> batch(ballots.begin() + static_cast<long>(killed.prior),
                                         ballots.end() - 1);
    if (!prior.empty()) {
      ASSERT_EQ(add(election.record, prior).size(), prior.size());
    }
    std::string batch_text;
    for (const std::string& line : batch) batch_text += line + "\n";
    write_file(folder.path() + "/batch", batch_text);
    bool ran_through = false;
    for (int at = 1; at < 100 && !ran_through; ++at) {
      SCOPED_TRACE("killed at write " + std::to_string(at));
      const std::string record = folder.path() + "/killed";
      fs::remove_all(record);
      fs::copy(election.record, record);
      RunOptions options;
      options.environment = {std::string("LD_PRELOAD=") + ECTALLY_KILL_AT_WRITE,
                             "ECTALLY_KILL_AT_WRITE=" + std::to_string(at)};
      const testing::Run run =
          run_cli({"ballot-box", "add", record, folder.path() + "/batch"}, options);
      ran_through = run.signal != SIGKILL;
      if (ran_through) {
        EXPECT_EQ(run.status, 0) << run.err;
      }
      // Every ballot once more, and one never handed in: each whole line of the box is named,
      // every other ballot taken.
      const std::vector<std::string> in_box = record::whole_lines(read_file(record + "/ballots"));
      std::vector<std::string> again = prior;
      again.insert(again.end(), batch.begin(), batch.end());
      again.push_back(ballots.back());
      const std::vector<std::string> report = add(record, again);
      ASSERT_EQ(report.size(), again.size());
      for (std::size_t i = 0; i < again.size(); ++i) {
        const auto there = std::find(in_box.begin(), in_box.end(), again[i]);
        if (there == in_box.end())
          EXPECT_EQ(report[i].rfind("accepted ", 0), 0u) << i << ": " << report[i];
        else
          EXPECT_EQ(report[i],
                    already(again[i], static_cast<std::size_t>(there - in_box.begin()) + 1));
      }
      const std::vector<std::string> after = record::whole_lines(read_file(record + "/ballots"));
      EXPECT_EQ(std::set<std::string>(after.begin(), after.end()),
                std::set<std::string>(again.begin(), again.end()));
      EXPECT_EQ(after.size(), again.size());
    }
    EXPECT_TRUE(ran_through);
  }
}
#endif

}  // namespace
}  // namespace ectally::testing
