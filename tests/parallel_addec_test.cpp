// Aggregation on worker threads: the same bytes, or the same error, as the one reader of the
// whole text, for every way a text can be cut into runs of whole ballots and every ending.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "election/operations.h"
#include "tests/election_fixture.h"

namespace ectally {
namespace {

constexpr int kOptions = 2;

// The aggregate of a text, or the report and message of the error it stops with.
std::string outcome(const std::function<Text()>& aggregate) {
  try {
    return std::string(aggregate().c_str());
  } catch (const LibraryError& error) {
    return error.report() + error.where();
  }
}

std::string sequential(const std::string& text) {
  return outcome([&] {
    TextSource source(text);
    TokenStream in(source, "ballots");
    return addec(in, kOptions);
  });
}

// A text handed out in pieces of a few bytes, as a pipe or a file might.
class SmallPieces final : public ByteSource {
 public:
  explicit SmallPieces(const std::string& text) : text_(text) {}
  std::string_view next_piece() override {
    const std::size_t size = std::min<std::size_t>(2, text_.size() - at_);
    at_ += size;
    return {text_.data() + at_ - size, size};
  }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
};

// On three threads, in runs of one ballot (the smallest run size) or of `run_bytes`, from
// the whole text at once and from small pieces of it: both give the same.
std::string parallel(const std::string& text, std::size_t run_bytes = 1) {
  const std::string whole = outcome([&] {
    TextSource source(text);
    return addec(source, kOptions, 3, run_bytes);
  });
  const std::string pieces = outcome([&] {
    SmallPieces source(text);
    return addec(source, kOptions, 3, run_bytes);
  });
  EXPECT_EQ(pieces, whole) << "read in small pieces";
  return whole;
}

class ParallelAddec : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const testing::Election election(1);
    ballots_ = new std::vector<std::string>();
    for (int voter = 0; voter < 12; ++voter)
      ballots_->push_back(election.ballot(voter % 3, kOptions));
  }
  static void TearDownTestSuite() { delete ballots_; }

  // The ballots joined by `separator`, with `token` (from 0, counting the whole text's
  // tokens) replaced by `with` when given.
  static std::string text(const std::string& separator = " ", std::size_t token = SIZE_MAX,
                          const std::string& with = "") {
    std::vector<std::string> tokens;
    for (const auto& ballot : *ballots_)
      for (const auto& t : testing::split_on_space(ballot)) tokens.push_back(t);
    if (token < tokens.size()) tokens[token] = with;
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i)
      out += (i == 0 ? "" : (i % (4 * kOptions) == 0 ? separator : " ")) + tokens[i];
    return out;
  }
  static std::vector<std::string>* ballots_;
};
std::vector<std::string>* ParallelAddec::ballots_ = nullptr;

TEST_F(ParallelAddec, EveryEndingAndEveryIrregularPairGivesTheSequentialResult) {
  const std::string whole = text();
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"whole ballots", whole},
      {"line feeds and tabs between ballots", text("\n\t \r\n")},
      {"white space around", "\n  " + whole + " \n\n"},
      {"ends inside the last ballot", whole.substr(0, whole.rfind(' '))},
      {"ends after one x token", whole + " AAA0"},
      {"ends after a pair", whole + " AAA0 1"},
      {"a parity with a tail in the fifth ballot", text(" ", 4 * 8 * 1 + 8 * 4 + 3, "1abc")},
      {"a parity that is no number in the third ballot", text(" ", 8 * 2 + 1, "x")},
      {"a parity out of the int range", text(" ", 8 * 6 + 5, "99999999999")},
      {"a parity with a sign", text(" ", 8 * 3 + 1, "+1")},
      {"a foreign character in the seventh ballot", text(" ", 8 * 6 + 2, "AB#C")},
      {"a foreign character after a failed parity", text(" ", 8 * 2 + 1, "x") + " AB#C 0"},
      {"a number too long", text(" ", 8 * 9, std::string(101, 'A') + "B")},
      {"a token too long to be written", text(" ", 8 * 4, std::string(5000, 'A') + "AAA0")},
      {"a token too long to be written, skipped characters",
       text(" ", 8 * 8, std::string(5000, '\x01') + "AAA0")},
      {"a pair naming no point", text(" ", 8 * 5, "AAAB")},
      {"nothing", ""},
      {"white space only", " \n\t "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = sequential(c.text);
    EXPECT_EQ(parallel(c.text), expected);
    EXPECT_EQ(parallel(c.text, 300), expected);  // runs of a few ballots
  }
}

TEST_F(ParallelAddec, TheFirstFaultyTokenOfABallotIsTheOneNamedWhereverItStands) {
  // A ballot's pairs are decompressed together once all are read: a faulty x at each place of
  // the fifth ballot's pairs, alone, before another fault, and after an x naming no point.
  const std::string too_big = "AB" + std::string(50, 'A');
  const std::size_t first = 8 * 4;  // the fifth ballot's first token
  for (std::size_t pair = 0; pair < 2 * kOptions; ++pair) {
    const std::size_t at = first + 2 * pair;
    SCOPED_TRACE(pair);
    std::vector<std::string> texts = {text(" ", at, "AB#C")};
    std::vector<std::string> tokens = testing::split_on_space(texts[0]);
    if (pair + 1 < 2 * kOptions) tokens[at + 2] = too_big;
    if (pair > 0) tokens[at - 2] = "AAAB";
    std::string joined;
    for (const auto& t : tokens) joined += (joined.empty() ? "" : " ") + t;
    texts.push_back(joined);
    for (const std::string& t : texts) {
      const std::string expected = sequential(t);
      const std::string named = "ballots: token " + std::to_string(at + 1) + " (\"AB#C\")";
      EXPECT_NE(expected.find(named), std::string::npos) << expected;
      EXPECT_EQ(parallel(t), expected);
      EXPECT_EQ(parallel(t, 300), expected);
    }
  }
}

TEST_F(ParallelAddec, ErrorsNameTheTokenWhereverItsRunStands) {
  const std::string bad = text(" ", 8 * 7 + 2, "AB#C");
  EXPECT_NE(parallel(bad).find("ballots: token 59 (\"AB#C\")"), std::string::npos);
}

// A source that fails after `good` bytes.
class FailingAfter final : public ByteSource {
 public:
  FailingAfter(std::string text, std::size_t good) : text_(std::move(text)), good_(good) {}
  std::string_view next_piece() override {
    if (at_ >= good_) throw LibraryError::input_read();
    const std::size_t size = std::min<std::size_t>(37, good_ - at_);
    at_ += size;
    return {text_.data() + at_ - size, size};
  }

 private:
  std::string text_;
  std::size_t good_;
  std::size_t at_ = 0;
};

TEST_F(ParallelAddec, AReadErrorIsMetWhereTheSequentialReaderMeetsIt) {
  const std::string whole = text();
  for (const std::size_t good :
       {std::size_t{0}, whole.size() / 3, whole.size() - 1, whole.size()}) {
    SCOPED_TRACE(good);
    const std::string expected = outcome([&] {
      FailingAfter source(whole, good);
      TokenStream in(source, "ballots");
      return addec(in, kOptions);
    });
    EXPECT_EQ(outcome([&] {
                FailingAfter source(whole, good);
                return addec(source, kOptions, 3, 1);
              }),
              expected);
  }
  // A parity that fails the stream before the error: the rest is never read.
  const std::string stops = text(" ", 8 + 1, "x");
  EXPECT_EQ(outcome([&] {
              FailingAfter source(stops, stops.size() - 10);
              return addec(source, kOptions, 3, 1);
            }),
            sequential(stops.substr(0, stops.size() - 10)));
}

#if defined(ECTALLY_FAIL_THREAD)
// A text of several runs of the default size, so that the aggregation starts its threads.
std::string several_runs() {
  const testing::Election election(1);
  std::string four;
  for (int choice = 0; choice < 4; ++choice) four += election.ballot(choice, kOptions) + " ";
  std::string all;
  for (int i = 0; i < 700; ++i) all += four;
  return all;
}

testing::RunOptions with_threads_allowed(const std::string& input, long allowed,
                                         const std::string& count_path = "") {
  testing::RunOptions options;
  options.input = input;
  options.environment = {std::string("LD_PRELOAD=") + ECTALLY_FAIL_THREAD,
                         "ECTALLY_THREADS_ALLOWED=" + std::to_string(allowed)};
  if (!count_path.empty()) options.environment.push_back("ECTALLY_COUNT_THREADS=" + count_path);
  return options;
}

TEST(ParallelAddecThreads, ASystemThatRefusesThreadsLeavesTheRunsToThoseThatStarted) {
  const std::string ballots = several_runs();
  const testing::Run one = testing::run_cli({"addec", "--threads", "1", "-", "2"}, ballots);
  ASSERT_EQ(one.status, 0) << one.err;
  for (const long allowed : {0L, 1L, 3L}) {
    SCOPED_TRACE("threads allowed: " + std::to_string(allowed));
    const testing::RunOptions options = with_threads_allowed(ballots, allowed);
    for (const auto& command : std::vector<std::vector<std::string>>{
             {"addec", "-", "2"}, {"addec", "--threads", "8", "-", "2"}}) {
      const testing::Run run = testing::run_cli(command, options);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, one.out);
    }
    const testing::Run library =
        testing::run_program({ECTALLY_PROVED_CALLS, "addec-threads", "8"}, options);
    EXPECT_EQ(library.status, 0) << library.err;
    EXPECT_EQ(library.out, one.out + "\n");
  }
}

TEST(ParallelAddecThreads, TheLibraryStartsNoMoreThreadsThanTheCommandLineAllows) {
  const std::string ballots = several_runs();
  const testing::Run one = testing::run_cli({"addec", "--threads", "1", "-", "2"}, ballots);
  ASSERT_EQ(one.status, 0) << one.err;
  char path[] = "/tmp/ectally-threads-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // A system that would refuse threads past 1100 keeps a library that asks for more in check.
  const testing::Run run =
      testing::run_program({ECTALLY_PROVED_CALLS, "addec-threads", "4294967295"},
                           with_threads_allowed(ballots, 1100, path));
  std::ifstream count_file(path);
  long asked = -1;
  count_file >> asked;
  std::remove(path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, one.out + "\n");
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, static_cast<long>(kMostAddecThreads));
}
#endif

}  // namespace
}  // namespace ectally
