// An election of any t of n trustees run from the command line: the dealing's steps, any t
// trustees decrypting to the same tally, a dealer caught by a complaint and judged by its
// answer, a wrong partial decryption passed over, and the steps refused out of order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ectally_election.h"
#include "ectally_threshold.h"
#include "group/curve.h"
#include "proof/scalar.h"
#include "proof/strict_text.h"
#include "proof/threshold_share.h"
#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

namespace fs = std::filesystem;

// `rest` carries its own leading dot, so trustee_name(2, ".public") gives "trustee-2.public".
std::string trustee_name(std::size_t k, const std::string& rest) {
  return "trustee-" + std::to_string(k) + rest;
}

// A threshold election's record in `root`/record and its trustees' secret files in
// `root`/secrets, brought through the command line.
struct Election {
  std::string root;
  // Trustees are numbered from 1 to this count. It must match the --trustees value the record was
  // made with, because each() walks it.
  std::size_t trustees = 0;
  std::string record() const { return root + "/record"; }
  // The secrets lie beside the record and not within it, since the trustee steps refuse a secret
  // path inside the record folder. Both hang under `root`, so a copy of `root` carries a whole
  // election with its secrets.
  std::string secret(std::size_t k) const { return root + "/secrets/s" + std::to_string(k); }
  std::string file(const std::string& name) const { return record() + "/" + name; }

  // Runs one trustee step and hands back its status, stdout and stderr unjudged, so the same
  // helper serves steps meant to pass and steps meant to be refused. `more` goes after the
  // secret's path.
  testing::Run step(const std::string& word, std::size_t k,
                    const std::vector<std::string>& more = {}) const {
    std::vector<std::string> words{"trustee",         word,       record(),
                                   std::to_string(k), "--secret", secret(k)};
    words.insert(words.end(), more.begin(), more.end());
    return run_cli(words);
  }
  // Has every trustee do `word` in index order, stopping at the first that fails. A fatal
  // assertion returns from this function only: the calling test is marked failed but runs on, so
  // later failures may be mere consequences of the first.
  void each(const std::string& word, const std::vector<std::string>& more = {}) const {
    for (std::size_t k = 1; k <= trustees; ++k) {
      const testing::Run done = step(word, k, more);
      ASSERT_EQ(done.status, 0) << word << " " << k << ": " << done.err;
    }
  }
};

// Makes the secrets folder and a three-option record. It returns a value, which a function with
// ASSERT_ macros cannot do, so a failed creation is reported with EXPECT_ and the test goes on.
Election make_election(const std::string& root, std::size_t n, std::size_t t) {
  Election e{root, n};
  fs::create_directories(root + "/secrets");
  const testing::Run made = run_cli({"election", "new", e.record(), "--options", "3", "--trustees",
                                     std::to_string(n), "--threshold", std::to_string(t)});
  EXPECT_EQ(made.status, 0) << made.err;
  return e;
}

// Goes round by round and not trustee by trustee: a step is refused while another trustee still
// owes the one before, so all must commit before the first reveals. Tests that tamper with a share
// run the first three rounds themselves and check the shares afterwards.
void deal(const Election& e) {
  for (const char* word : {"commit", "reveal", "shares", "check-shares"}) e.each(word);
}

// Votes 1, 3, 3, 2 and closes the box: the tally is "1 1 2".
void vote_and_close(const Election& e) {
  // Each vote prints its ballot on stdout. The four outputs are joined here and enter the box in a
  // single add.
  std::string ballots;
  for (const char* choice : {"1", "3", "3", "2"}) {
    const testing::Run vote = run_cli({"vote", e.record()}, choice);
    ASSERT_EQ(vote.status, 0) << vote.err;
    ballots += vote.out;
  }
  ASSERT_EQ(run_cli({"ballot-box", "add", e.record(), "-"}, ballots).status, 0);
  ASSERT_EQ(run_cli({"election", "close", e.record()}).status, 0);
}

// Clones record and secrets, so that one election can be carried on in several ways from the same
// point. What stands at `root` is deleted first, because the copy would fail on files already
// there. `root` must therefore be neither the original's folder nor one that contains it.
Election copy_of(const Election& e, const std::string& root) {
  fs::remove_all(root);
  fs::copy(e.root, root, fs::copy_options::recursive);
  return {root, e.trustees};
}

TEST(ThresholdElection, EveryTOfTheTrusteesCountTheSameTally) {
  // Besides the ordinary 2 of 3 and 3 of 5, the table has the edges: t = 1, where a single trustee
  // decrypts alone, t = n, where nobody may be absent, and a lone trustee who deals to nobody
  // else.
  const struct { std::size_t n, t; } cases[] = {{3, 2}, {5, 3}, {2, 1}, {3, 3}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " of " + std::to_string(c.n));
    TempFolder folder;
    const Election e = make_election(folder.path() + "/closed", c.n, c.t);
    deal(e);
    const testing::Run opened = run_cli({"election", "open", e.record()});
    ASSERT_EQ(opened.status, 0) << opened.err;
    std::string everyone;
    // With n = 3 this builds "1 2 3", the form of the qualified file: indexes in rising order with
    // single spaces between them.
    for (std::size_t k = 1; k <= c.n; ++k) everyone += (k == 1 ? "" : " ") + std::to_string(k);
    EXPECT_EQ(read_file(e.file("qualified")), everyone + "\n");
    vote_and_close(e);

    const std::vector<std::vector<std::size_t>> sets = testing::index_subsets(c.n, c.t);
    // Holds the first set's combined partial, against which the file of each later set is compared
    // byte for byte. They agree because any t points of a polynomial of degree t - 1 give the same
    // value at zero.
    std::string combined;
    for (const auto& set : sets) {
      std::string names;
      for (const std::size_t k : set) names += " " + std::to_string(k);
      SCOPED_TRACE("trustees" + names);
      // The trustees not in the set are absent: they never decrypt.
      const Election copy = copy_of(e, folder.path() + "/subset");
      // The copy was taken from the closed election before anyone decrypted, so partials made for
      // an earlier set cannot help this one reach the threshold.
      for (const std::size_t k : set) ASSERT_EQ(copy.step("decrypt", k).status, 0);
      const testing::Run counted = run_cli({"election", "tally", copy.record()});
      // One count for each option in option order: of the votes 1, 3, 3, 2, option 1 has one,
      // option 2 one and option 3 two.
      EXPECT_EQ(counted.out, "1 1 2\n") << counted.err;
      // The combination is the joint secret's partial decryption, whatever the set.
      if (combined.empty()) combined = read_file(copy.file("combined-partial"));
      EXPECT_EQ(read_file(copy.file("combined-partial")), combined);
      EXPECT_NE(run_cli({"election", "status", copy.record()}).out.find("the record is complete"),
                std::string::npos);
      const testing::Run verified = run_cli({"verify", copy.record()});
      EXPECT_EQ(verified.status, 0) << verified.out;
      // The secret file keeps x1 and the trustee's share of the joint secret alone.
      const std::string kept = read_file(copy.secret(set[0]));
      // On failure only the first 20 characters are printed, as the file holds secrets that should
      // not fill a test log.
      EXPECT_EQ(kept.find("coefficients"), std::string::npos) << kept.substr(0, 20);
      EXPECT_EQ(kept.find("share "), std::string::npos);
      // The leading line feed ties the match to the start of a line, so the word inside another
      // item would not count.
      EXPECT_NE(kept.find("\ndecryption "), std::string::npos);
      // The keyword `struct` is needed: the name stat also belongs to the function called next,
      // which would hide the type.
      struct stat status {};
      ASSERT_EQ(::stat(copy.secret(set[0]).c_str(), &status), 0);
      // The mask drops the file type bits and leaves the permissions, which must be read and write
      // for the owner and nothing for others.
      EXPECT_EQ(status.st_mode & 0777, 0600u);
    }

    // t - 1 partial decryptions are refused, and nothing is counted.
    if (c.t == 1) continue;
    // Trustees 1 to t - 1 decrypt. For 3 of 5 those are trustees 1 and 2, and the message reads "2
    // partial decryptions where the threshold is 3". With t = 1 there would be no partial at all,
    // so that case is left out.
    const Election few = copy_of(e, folder.path() + "/few");
    for (std::size_t k = 1; k < c.t; ++k) ASSERT_EQ(few.step("decrypt", k).status, 0);
    const testing::Run refused = run_cli({"election", "tally", few.record()});
    // Status 2 marks a step that the record or its files do not allow. Mistakes in the command
    // line's own form give 1, as later tests check.
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(
        refused.err.find(std::to_string(c.t - 1) + " partial decryptions where the threshold is " +
                         std::to_string(c.t)),
        std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(few.file("tally")));
  }
}

// A share that trustee `dealer` sends `receiver`, sealed by hand to the receiver's key, of
// a value no polynomial of the record gives.
void seal_wrong_share(const Election& e, std::size_t dealer, std::size_t receiver) {
  // Call it after the dealer's `shares` step and before the receiver's `check-shares`: it replaces
  // the share file that the first wrote and the second reads.
  Curve curve(11);
  std::string params = read_file(e.file("params"));
  // The readers take a line without its line feed, so the last character is dropped from each file
  // read here. The file must not be empty, or pop_back is undefined.
  params.pop_back();
  std::vector<Point> g_h;
  ASSERT_EQ(proof::read_point_text(curve, params, 2, false, g_h), "");
  // Only g and h are filled in. The joint key cannot be, as the election has not been opened when
  // shares are sealed.
  proof::Election election;
  election.g = g_h[0];
  election.h = g_h[1];
  std::vector<Point> line;
  std::string public_line = read_file(e.file(trustee_name(receiver, ".public")));
  public_line.pop_back();
  // A public line holds three points. The first is the receiver's sealing key, whose secret is the
  // x1 in its secret file.
  ASSERT_EQ(proof::read_point_text(curve, public_line, 3, false, line), "");
  std::string id = read_file(e.file("election-id"));
  id.pop_back();
  // Id, dealer, receiver and key are the true ones, so the seal itself opens. What fails is the
  // value 12345 against the dealer's commitments, which is the fault these tests are after.
  const Text sealed =
      proof::seal_share(curve, election, id, dealer, receiver, line[0], proof::small_scalar(12345));
  write_file(e.file(trustee_name(dealer, ".share-for-" + std::to_string(receiver))),
             std::string(sealed.data(), sealed.size()) + "\n");
}

TEST(ThresholdElection, ADealerOfAWrongShareIsCaughtAndJudgedByItsAnswer) {
  enum class Fault { kWrongShare, kNoShare };
  enum class Reply { kRight, kNone, kWrong };
  const struct {
    Fault fault;
    Reply reply;
    const char* complaint;
    const char* qualified;
  } cases[] = {
      {Fault::kWrongShare, Reply::kRight, "invalid\n", "1 2 3 4\n"},
      {Fault::kWrongShare, Reply::kNone, "invalid\n", "1 3 4\n"},
      {Fault::kWrongShare, Reply::kWrong, "invalid\n", "1 3 4\n"},
      {Fault::kNoShare, Reply::kRight, "missing\n", "1 2 3 4\n"},
      {Fault::kNoShare, Reply::kNone, "missing\n", "1 3 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.complaint) + " answered " +
                 std::to_string(static_cast<int>(c.reply)));
    TempFolder folder;
    // Trustee 2 of a 2-of-4 election deals trustee 4 a wrong share, or none.
    const Election e = make_election(folder.path() + "/e", 4, 2);
    for (const char* word : {"commit", "reveal", "shares"}) e.each(word);
    if (c.fault == Fault::kWrongShare)
      seal_wrong_share(e, 2, 4);
    else
      fs::remove(e.file("trustee-2.share-for-4"));
    // Trustee 2 will not send the share: the round is over.
    e.each("check-shares", {"--complain-missing"});
    EXPECT_EQ(read_file(e.file("trustee-4.complaint-2")), c.complaint);
    EXPECT_FALSE(fs::exists(e.file("trustee-4.complaint-1")));
    EXPECT_NE(run_cli({"election", "status", e.record()}).out.find("trustee answer"),
              std::string::npos);
    if (c.reply != Reply::kNone) {
      const testing::Run answered = e.step("answer", 2);
      ASSERT_EQ(answered.status, 0) << answered.err;
      ASSERT_TRUE(fs::exists(e.file("trustee-2.reveal-4")));
    }
    if (c.reply == Reply::kWrong) write_file(e.file("trustee-2.reveal-4"), "AAAB\n");
    // A complaint left unanswered keeps the round open until the operator closes it.
    std::vector<std::string> open_words{"election", "open", e.record()};
    if (c.reply == Reply::kNone) {
      const testing::Run waits = run_cli(open_words);
      EXPECT_EQ(waits.status, 2);
      EXPECT_NE(waits.err.find("trustee 2 must run 'ectally trustee answer " + e.record() +
                               " K --secret FILE'"),
                std::string::npos)
          << waits.err;
      open_words.push_back("--close-dealing");
    }
    const testing::Run opened = run_cli(open_words);
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(read_file(e.file("qualified")), c.qualified);
    vote_and_close(e);
    // The complainer decrypts with the answer in place of the share it could not use.
    for (const std::size_t k : std::vector<std::size_t>{4, 1}) {
      const testing::Run decrypted = e.step("decrypt", k);
      ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    }
    const testing::Run counted = run_cli({"election", "tally", e.record()});
    EXPECT_EQ(counted.out, "1 1 2\n") << counted.err;
    const testing::Run verified = run_cli({"verify", e.record()});
    EXPECT_EQ(verified.status, 0) << verified.out;
    // A disqualified trustee cannot decrypt.
    if (std::string(c.qualified) != "1 2 3 4\n") {
      const testing::Run refused = e.step("decrypt", 2);
      EXPECT_EQ(refused.status, 2);
      EXPECT_NE(refused.err.find("trustee 2 is not qualified"), std::string::npos) << refused.err;
    }
  }
}

// Once the box is closed, status says so and who decrypts, never that the election is open.
TEST(ThresholdElection, StatusOfAClosedBoxSaysItIsClosedAndWhoDecrypts) {
  TempFolder folder;
  const Election e = make_election(folder.path(), 3, 2);
  deal(e);
  ASSERT_EQ(run_cli({"election", "open", e.record()}).status, 0);
  vote_and_close(e);
  const testing::Run run = run_cli({"election", "status", e.record()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("joint key: made; the ballot box is closed: no ballot is taken, any 2 "
                         "qualified trustees decrypt\nballots: 4, the box is closed\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("the election is open"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(run.out.rfind("next: ")),
            "next: 'ectally trustee decrypt " + e.record() + " 1 --secret FILE'\n");
}

TEST(ThresholdElection, TooFewQualifiedTrusteesCannotOpen) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 3, 3);
  for (const char* word : {"commit", "reveal", "shares"}) e.each(word);
  fs::remove(e.file("trustee-3.share-for-1"));
  e.each("check-shares", {"--complain-missing"});
  const testing::Run refused = run_cli({"election", "open", e.record(), "--close-dealing"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("2 trustees are qualified, fewer than the threshold 3"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(e.file("joint-key")));
}

// A complaint file of another text than missing or invalid is still answered as a complaint,
// and the election does not open on a record that would not verify.
TEST(ThresholdElection, AComplaintOfAnotherTextIsAnsweredButStopsTheOpening) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 3, 2);
  // The dealing is sound and brings no complaint. The one below is written by hand, so its text is
  // the only thing wrong with the record.
  deal(e);
  write_file(e.file("trustee-1.complaint-2"), "lost\n");
  ASSERT_EQ(e.step("answer", 2).status, 0);
  EXPECT_TRUE(fs::exists(e.file("trustee-2.reveal-1")));
  const testing::Run refused = run_cli({"election", "open", e.record()});
  EXPECT_EQ(refused.status, 2);
  // The refusal names the file, the line and the text found, so that whoever runs the step knows
  // which file to look at.
  EXPECT_NE(refused.err.find("trustee-1.complaint-2 line 1: \"lost\" is neither missing nor "
                             "invalid"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(e.file("joint-key")));
  // With an accepted word in the file the answer given earlier still stands: trustee 2 need not
  // answer again and stays qualified.
  write_file(e.file("trustee-1.complaint-2"), "invalid\n");
  const testing::Run opened = run_cli({"election", "open", e.record()});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(read_file(e.file("qualified")), "1 2 3\n");
}

TEST(ThresholdElection, AWrongPartialDecryptionIsPassedOverForTheNextTrustee) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 3, 2);
  deal(e);
  ASSERT_EQ(run_cli({"election", "open", e.record()}).status, 0);
  vote_and_close(e);
  // All three decrypt although two suffice, which leaves one partial to spare when trustee 1's is
  // spoilt.
  for (const std::size_t k : std::vector<std::size_t>{1, 2, 3})
    ASSERT_EQ(e.step("decrypt", k).status, 0);
  // Trustee 1's partial decryption swapped for trustee 2's: its proof does not hold.
  const Election wrong = copy_of(e, folder.path() + "/wrong");
  // Only the partial is swapped, not its proof. The points are well formed and a valid partial of
  // somebody, so nothing but trustee 1's own proof can tell that they are not its own.
  write_file(wrong.file("trustee-1.partial"), read_file(wrong.file("trustee-2.partial")));
  const testing::Run counted = run_cli({"election", "tally", wrong.record()});
  EXPECT_EQ(counted.out, "1 1 2\n") << counted.err;
  // With trustee 3 absent, one partial decryption holds: too few.
  const Election few = copy_of(e, folder.path() + "/few");
  write_file(few.file("trustee-1.partial"), read_file(few.file("trustee-2.partial")));
  fs::remove(few.file("trustee-3.partial"));
  const testing::Run refused = run_cli({"election", "tally", few.record()});
  EXPECT_EQ(refused.status, 2);
  // The message must also say why a partial that is present was not counted, not just that too few
  // hold.
  EXPECT_NE(refused.err.find("trustee 1's is refused: trustee-1.partial-proof line 1"),
            std::string::npos)
      << refused.err;
}

// An election opened before every trustee had checked its shares would qualify trustees that
// can never decrypt: open waits for each, naming it and what it runs, until the operator says
// the round is over; those left out are named, and every trustee qualified then decrypts.
TEST(ThresholdElection, OpenWaitsForEveryTrusteesRoundOrLeavesOutWhoDidNotFinish) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 5, 3);
  for (const char* word : {"commit", "reveal", "shares"}) e.each(word);
  ASSERT_EQ(e.step("check-shares", 1).status, 0);
  const auto before = folder_files(e.record());
  const testing::Run waits = run_cli({"election", "open", e.record()});
  EXPECT_EQ(waits.status, 2);
  EXPECT_EQ(waits.err,
            "ectally: the dealing is not over: trustee 2 3 4 5 must run 'ectally trustee "
            "check-shares " +
                e.record() +
                " K --secret FILE'; once the round is over, 'election open "
                "--close-dealing' leaves them out\n");
  EXPECT_EQ(folder_files(e.record()), before);
  // A C host is told the steps and their C calls.
  ectally_error error{};
  char* summary = nullptr;
  EXPECT_EQ(ectally_election_open(e.record().c_str(), &summary, &error), ECTALLY_E_STEP);
  EXPECT_EQ(summary, nullptr);
  EXPECT_EQ(std::string(error.message),
            "the dealing is not over: trustee 2 3 4 5 must run the check-shares step "
            "(ectally_threshold_check_shares); once the round is over, the open step with "
            "close_dealing 1 (ectally_election_open_with) leaves them out");
  const std::string status = run_cli({"election", "status", e.record()}).out;
  EXPECT_NE(status.find("shares checked: trustee 1; not yet: trustee 2 3 4 5\n"), std::string::npos)
      << status;
  EXPECT_NE(status.find("next: 'ectally trustee check-shares " + e.record() + " 2 --secret FILE'"),
            std::string::npos)
      << status;

  // Trustees 4 and 5 never check theirs: the operator closes the round without them.
  for (const std::size_t k : std::vector<std::size_t>{2, 3})
    ASSERT_EQ(e.step("check-shares", k).status, 0);
  // Shares checked by an ectally that wrote no mark: checking again writes the mark alone.
  fs::remove(e.file("trustee-3.shares-checked"));
  const std::string kept = read_file(e.secret(3));
  EXPECT_EQ(e.step("check-shares", 3).out,
            "trustee 3: its shares were checked already (" + e.secret(3) +
                " holds them); trustee-3.shares-checked now says so\n");
  EXPECT_EQ(read_file(e.file("trustee-3.shares-checked")), "checked\n");
  EXPECT_EQ(read_file(e.secret(3)), kept);
  const testing::Run opened = run_cli({"election", "open", e.record(), "--close-dealing"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.out.find("the joint key of the 3 qualified trustees 1 2 3 of 5, any 3 of whom "
                            "decrypt; "),
            std::string::npos)
      << opened.out;
  EXPECT_NE(opened.out.find("; left out, their round of the dealing not done: trustee 4 5 "
                            "(left-out)"),
            std::string::npos)
      << opened.out;
  EXPECT_EQ(read_file(e.file("qualified")), "1 2 3\n");
  EXPECT_EQ(read_file(e.file("left-out")), "4 5\n");
  EXPECT_NE(run_cli({"election", "status", e.record()})
                .out.find("left out, their round not done: "
                          "trustee 4 5\n"),
            std::string::npos);
  vote_and_close(e);
  EXPECT_NE(e.step("decrypt", 4).err.find("trustee 4 is not qualified"), std::string::npos);
  for (const std::size_t k : std::vector<std::size_t>{1, 2, 3}) {
    const testing::Run decrypted = e.step("decrypt", k);
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
  }
  const testing::Run counted = run_cli({"election", "tally", e.record()});
  EXPECT_EQ(counted.out, "1 1 2\n") << counted.err;
  const testing::Run verified = run_cli({"verify", e.record()});
  EXPECT_EQ(verified.status, 0) << verified.out;
}

// An open with --close-dealing stopped after it wrote `left-out` and before the joint key
// leaves the file behind; the trustee it names finishes its round, and the next open, which
// leaves nobody out, must not let the stale file make the record one that never verifies.
TEST(ThresholdElection, AnOpenThatLeavesNobodyOutTakesAwayAStaleLeftOut) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 3, 2);
  for (const char* word : {"commit", "reveal", "shares"}) e.each(word);
  for (const std::size_t k : std::vector<std::size_t>{1, 2})
    ASSERT_EQ(e.step("check-shares", k).status, 0);
  write_file(e.file("left-out"), "3\n");  // as the stopped open wrote it
  ASSERT_EQ(e.step("check-shares", 3).status, 0);
  const testing::Run opened = run_cli({"election", "open", e.record()});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_FALSE(fs::exists(e.file("left-out")));
  EXPECT_EQ(read_file(e.file("qualified")), "1 2 3\n");
  vote_and_close(e);
  for (const std::size_t k : std::vector<std::size_t>{1, 2})
    ASSERT_EQ(e.step("decrypt", k).status, 0);
  EXPECT_EQ(run_cli({"election", "tally", e.record()}).out, "1 1 2\n");
  const testing::Run verified = run_cli({"verify", e.record()});
  EXPECT_EQ(verified.status, 0) << verified.out;
}

// A trustee that lost its secret file after its reveal can send no share: every step it tries
// says what the loss means, open waits for it, and closing the round leaves it out, so that the
// election is still counted by three of the four that remain.
TEST(ThresholdElection, ATrusteeWhoLostItsSecretIsLeftOutAndTheOthersCount) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 5, 3);
  for (const char* word : {"commit", "reveal"}) e.each(word);
  fs::remove(e.secret(5));
  for (const std::size_t k : std::vector<std::size_t>{1, 2, 3, 4})
    ASSERT_EQ(e.step("shares", k).status, 0);
  const testing::Run lost = e.step("shares", 5);
  EXPECT_EQ(lost.status, 2);
  EXPECT_NE(lost.err.find(e.secret(5) +
                          ": No such file or directory (a trustee that loses its secret file "
                          "can neither deal nor decrypt; the election is counted while 3 "
                          "qualified trustees keep theirs)"),
            std::string::npos)
      << lost.err;
  for (std::size_t k = 1; k <= 4; ++k)
    ASSERT_EQ(e.step("check-shares", k, {"--complain-missing"}).status, 0);
  const std::string status = run_cli({"election", "status", e.record()}).out;
  EXPECT_NE(
      status.find("lost secret: a trustee that loses its secret file can neither deal nor "
                  "decrypt; the election is counted while 3 qualified trustees keep theirs\n"),
      std::string::npos)
      << status;
  EXPECT_NE(status.find("round of the dealing: due from trustee 5 'check-shares'; once the round "
                        "is over, 'ectally election open " +
                        e.record() + " --close-dealing' opens without them\n"),
            std::string::npos)
      << status;
  ectally_error error{};
  char* summary = nullptr;
  ectally_open_options waiting{};
  waiting.size = sizeof waiting;
  EXPECT_EQ(ectally_election_open_with(e.record().c_str(), &waiting, &summary, &error),
            ECTALLY_E_STEP);
  EXPECT_NE(std::string(error.message)
                .find("trustee 5 must run the check-shares step (ectally_threshold_check_shares)"),
            std::string::npos)
      << error.message;
  ectally_open_options closing = waiting;
  closing.close_dealing = 2;
  EXPECT_EQ(ectally_election_open_with(e.record().c_str(), &closing, &summary, &error),
            ECTALLY_E_ARGUMENT);
  closing.size = 1;
  closing.close_dealing = 1;
  EXPECT_EQ(ectally_election_open_with(e.record().c_str(), &closing, &summary, &error),
            ECTALLY_E_ARGUMENT);
  EXPECT_FALSE(fs::exists(e.file("joint-key")));
  closing.size = sizeof closing;
  ASSERT_EQ(ectally_election_open_with(e.record().c_str(), &closing, &summary, &error), ECTALLY_OK)
      << error.message;
  const std::string opened = summary;
  ectally_free(summary);
  EXPECT_NE(opened.find("left out, their round of the dealing not done: trustee 5"),
            std::string::npos)
      << opened;
  EXPECT_EQ(read_file(e.file("qualified")), "1 2 3 4\n");
  vote_and_close(e);
  for (const std::size_t k : std::vector<std::size_t>{4, 2, 1})
    ASSERT_EQ(e.step("decrypt", k).status, 0);
  EXPECT_EQ(run_cli({"election", "tally", e.record()}).out, "1 1 2\n");
  EXPECT_EQ(run_cli({"verify", e.record()}).status, 0);
}

// A complaint against a dealer waits for its answer while the other trustees check their
// shares: the dealer's published commitments still hold, and its good shares are kept.
TEST(ThresholdSteps, SharesAreCheckedAgainstADealerThatStillOwesAnAnswer) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 3, 2);
  for (const char* word : {"commit", "reveal", "shares"}) e.each(word);
  seal_wrong_share(e, 2, 1);
  // Trustee 1 checks first, so its complaint is in the record, unanswered, when trustee 3 reads
  // the same dealer's files.
  ASSERT_EQ(e.step("check-shares", 1).status, 0);
  ASSERT_EQ(read_file(e.file("trustee-1.complaint-2")), "invalid\n");
  const testing::Run checked = e.step("check-shares", 3);
  ASSERT_EQ(checked.status, 0) << checked.err;
  // The count of 3 takes in trustee 3's own share along with those of dealers 1 and 2.
  EXPECT_EQ(checked.out, "trustee 3: 3 shares hold, kept in " + e.secret(3) + "\n");
  EXPECT_FALSE(fs::exists(e.file("trustee-3.complaint-2")));
  // The accused checks its shares as well before it answers. The answer is the right share, so
  // trustee 2 ends up qualified.
  ASSERT_EQ(e.step("check-shares", 2).status, 0);
  ASSERT_EQ(e.step("answer", 2).status, 0);
  const testing::Run opened = run_cli({"election", "open", e.record()});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(read_file(e.file("qualified")), "1 2 3\n");
  vote_and_close(e);
  // Trustee 3 decrypts with the share of trustee 2 it kept.
  for (const std::size_t k : std::vector<std::size_t>{3, 2}) {
    const testing::Run decrypted = e.step("decrypt", k);
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
  }
  const testing::Run counted = run_cli({"election", "tally", e.record()});
  EXPECT_EQ(counted.out, "1 1 2\n") << counted.err;
  EXPECT_EQ(run_cli({"verify", e.record()}).status, 0);
}

// A dealer whose own files do not hold is judged by the sharing steps as election open judges
// it, with the same message: no share is sealed to its key, its shares are complained of, and
// it is not qualified.
TEST(ThresholdSteps, ADealerWhoseFilesDoNotHoldIsJudgedByEveryStepAlike) {
  const struct {
    const char* file;  // trustee 2's, replaced by trustee 3's
    const char* fault;
  } cases[] = {
      {".key-proof", "trustee-2.key-proof line 1: "},
      {".commitment-proofs", "trustee-2.commitment-proofs line 1: "},
      {".commitment-hash",
       "trustee-2.commitment-hash line 1: differs from the hash of "
       "trustee-2.public and trustee-2.commitments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder folder;
    const Election e = make_election(folder.path() + "/e", 3, 2);
    for (const char* word : {"commit", "reveal"}) e.each(word);
    // The swap comes after everyone has revealed, so `shares` is the first step to meet it.
    // Trustee 3's file is well formed but made for another trustee, so it is its content that
    // fails and not its shape.
    write_file(e.file(trustee_name(2, c.file)), read_file(e.file(trustee_name(3, c.file))));
    // The output is kept until the exact fault text has been taken from `check-shares` below, and
    // is then compared with it.
    const testing::Run sent = e.step("shares", 1);
    ASSERT_EQ(sent.status, 0) << sent.err;
    // Trustee 2 can still send its shares. The file must be there, or the complaint below would
    // say "missing" and not "invalid".
    for (const std::size_t k : std::vector<std::size_t>{2, 3})
      ASSERT_EQ(e.step("shares", k).status, 0);
    EXPECT_FALSE(fs::exists(e.file("trustee-1.share-for-2")));
    EXPECT_FALSE(fs::exists(e.file("trustee-3.share-for-2")));
    ASSERT_TRUE(fs::exists(e.file("trustee-2.share-for-1")));

    const testing::Run checked = e.step("check-shares", 1);
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(read_file(e.file("trustee-1.complaint-2")), "invalid\n");
    const std::size_t at = checked.out.find(c.fault);
    ASSERT_NE(at, std::string::npos) << checked.out;
    // The fault runs from its first character to the end of the output, less the final line feed,
    // which accounts for the - 1. The table gives only its beginning where the rest is the proof
    // check's own wording.
    const std::string fault = checked.out.substr(at, checked.out.size() - at - 1);
    // The two shares that hold are trustee 1's own and trustee 3's.
    EXPECT_EQ(checked.out, "trustee 1: 2 shares hold, kept in " + e.secret(1) +
                               "; complaint of a share that fails against trustee 2; " + fault +
                               "\n");
    // The one share sealed is trustee 3's: a trustee's share to itself is not counted as sealed.
    EXPECT_EQ(sent.out, "trustee 1: 1 share sealed; none to trustee 2 (" + fault +
                            "), whose files do not hold\n");
    ASSERT_EQ(e.step("check-shares", 3).status, 0);
    // Trustees 1 and 3 sealed nothing to trustee 2, so it can finish the round only by complaining
    // of missing shares.
    ASSERT_EQ(e.step("check-shares", 2, {"--complain-missing"}).status, 0);
    // Everybody answers: trustees 1 and 3 would otherwise be disqualified by trustee 2's
    // complaints. Trustee 2 answers too, but that does not mend its files, so it stays out.
    e.each("answer");
    const testing::Run opened = run_cli({"election", "open", e.record()});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(read_file(e.file("qualified")), "1 3\n");
    EXPECT_NE(opened.out.find("; " + fault + ";"), std::string::npos) << opened.out;
  }
}

// A dealer seals no share to a trustee whose own files do not hold, and owes it none: when
// that trustee never checks its shares, only it is left out.
TEST(ThresholdSteps, NoDealerOwesAShareToATrusteeWhoseFilesDoNotHold) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 3, 2);
  for (const char* word : {"commit", "reveal"}) e.each(word);
  write_file(e.file("trustee-2.key-proof"), read_file(e.file("trustee-3.key-proof")));
  e.each("shares");
  ASSERT_FALSE(fs::exists(e.file("trustee-1.share-for-2")));
  for (const std::size_t k : std::vector<std::size_t>{1, 3})
    ASSERT_EQ(e.step("check-shares", k).status, 0);
  const testing::Run waits = run_cli({"election", "open", e.record()});
  EXPECT_EQ(waits.status, 2);
  EXPECT_NE(waits.err.find("the dealing is not over: trustee 2 must run 'ectally trustee "
                           "check-shares "),
            std::string::npos)
      << waits.err;
  const testing::Run opened = run_cli({"election", "open", e.record(), "--close-dealing"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(read_file(e.file("qualified")), "1 3\n");
  EXPECT_EQ(read_file(e.file("left-out")), "2\n");
  EXPECT_NE(opened.out.find("trustee-2.key-proof line 1: "), std::string::npos) << opened.out;
  vote_and_close(e);
  for (const std::size_t k : std::vector<std::size_t>{1, 3})
    ASSERT_EQ(e.step("decrypt", k).status, 0);
  EXPECT_EQ(run_cli({"election", "tally", e.record()}).out, "1 1 2\n");
  EXPECT_EQ(run_cli({"verify", e.record()}).status, 0);
}

// A check of the shares before every dealer has sent its own would complain of a share on
// its way, and the answer would publish it: refused, naming what is missing, until the
// receiver says the round is over.
TEST(ThresholdSteps, CheckingSharesWaitsForEveryDealerUnlessTheRoundIsOver) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 4, 2);
  for (const char* word : {"commit", "reveal"}) e.each(word);
  ASSERT_EQ(e.step("shares", 1).status, 0);
  ASSERT_EQ(e.step("shares", 2).status, 0);
  // Record and secret file are both captured, since an early check that stored some of the shares
  // or wrote a complaint would change one or the other.
  const auto before = folder_files(e.record());
  const std::string secret_before = read_file(e.secret(4));
  const testing::Run early = e.step("check-shares", 4);
  EXPECT_EQ(early.status, 2);
  // Trustee 4 has not sent its shares either, yet only trustee 3 is named: nobody waits for a
  // share file from itself.
  EXPECT_NE(early.err.find("missing: trustee-3.share-for-4\n"), std::string::npos) << early.err;
  EXPECT_NE(early.err.find("--complain-missing"), std::string::npos) << early.err;
  EXPECT_EQ(folder_files(e.record()), before);
  EXPECT_EQ(read_file(e.secret(4)), secret_before);
  // Each dealer still due is named.
  EXPECT_NE(e.step("check-shares", 1)
                .err.find("missing: trustee-3.share-for-1, "
                          "trustee-4.share-for-1\n"),
            std::string::npos);
  // The same refusal through the C call. The fourth argument is a flag: 0 does not allow
  // complaints of missing shares and gives the step error, while 2 is no valid flag and gives an
  // argument error. Neither call may set the summary.
  ectally_error error{};
  char* summary = nullptr;
  EXPECT_EQ(ectally_threshold_check_shares(e.record().c_str(), 4, e.secret(4).c_str(), 0, &summary,
                                           &error),
            ECTALLY_E_STEP);
  EXPECT_EQ(ectally_threshold_check_shares(e.record().c_str(), 4, e.secret(4).c_str(), 2, &summary,
                                           &error),
            ECTALLY_E_ARGUMENT);
  EXPECT_EQ(summary, nullptr);
  EXPECT_EQ(folder_files(e.record()), before);
  // The flag belongs to `check-shares` alone. On another step it is a mistake of the command line,
  // hence status 1.
  EXPECT_EQ(
      run_cli({"trustee", "shares", e.record(), "3", "--secret", e.secret(3), "--complain-missing"})
          .status,
      1);

  // Trustee 3 sends its shares, trustee 4 never does: trustee 1 complains of it once told so.
  ASSERT_EQ(e.step("shares", 3).status, 0);
  // Trustee 4 may now check, though it has not sent its own shares: what counts is that the
  // others' shares to it are there.
  EXPECT_EQ(e.step("check-shares", 4).status, 0);
  EXPECT_FALSE(fs::exists(e.file("trustee-4.complaint-3")));
  const testing::Run over = e.step("check-shares", 1, {"--complain-missing"});
  ASSERT_EQ(over.status, 0) << over.err;
  EXPECT_NE(over.out.find("complaint of a missing share against trustee 4"), std::string::npos)
      << over.out;
  EXPECT_EQ(read_file(e.file("trustee-1.complaint-4")), "missing\n");
  // Declaring the round over touches absent shares only. Trustee 2's arrived and holds, so no
  // complaint of it is made.
  EXPECT_FALSE(fs::exists(e.file("trustee-1.complaint-2")));
}

// A secret file that is not a trustee's whole secret file is refused by its line, and the
// refusal never shows a secret.
TEST(ThresholdSteps, AWrongSecretFileIsNamedByItsLineAndNeverShown) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 2, 2);
  e.each("commit");
  const std::string whole = read_file(e.secret(1));
  // Skips the line feed and "x1 ", four characters, to reach the first character of the secret,
  // whose text is 44 characters long. In the same way 13 is the length of "coefficients ".
  const std::size_t x1 = whole.find("\nx1 ") + 4;
  const std::string secret_line = whole.substr(x1, 44);
  const std::size_t first = whole.find("coefficients ") + 13;
  // In order: the bare secret without its heading, a cut after 20 of the 44 characters of a
  // coefficient, a cut one character short, an extra eighth line, an x1 with its last 14
  // characters gone, and a file without its x1 line. The last has no line to blame, so its message
  // carries no number.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {secret_line + "\n", " line 1: not the secret file of a trustee of a threshold election"},
      {whole.substr(0, first + 20) + "\n", " line 3: cut short"},
      {whole.substr(0, first + 43) + "\n", " line 3: not an item of a trustee's secret file"},
      {whole + "sharing 2\n", " line 8: no item of a trustee's secret file"},
      {whole.substr(0, x1 + 30) + whole.substr(x1 + 44), " line 2: "},
      {whole.substr(0, x1 - 3) + whole.substr(x1 + 45), ": no x1 line"},
  };
  for (const auto& c : cases) {
    const std::string path = folder.path() + "/wrong";
    fs::remove(path);
    write_file(path, c.text);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    // Both trustees have committed, so `reveal` is in turn for trustee 1 and the refusal can come
    // only from the secret file.
    const testing::Run refused = run_cli({"trustee", "reveal", e.record(), "1", "--secret", path});
    EXPECT_EQ(refused.status, 2) << c.message;
    EXPECT_NE(refused.err.find(path + c.message), std::string::npos)
        << c.message << ": " << refused.err;
    // Sixteen characters from the middle of the secret are looked for, so a message that quoted
    // just part of the line would be caught too.
    EXPECT_EQ(refused.err.find(secret_line.substr(4, 16)), std::string::npos) << refused.err;
  }
}

// The C calls: a step out of order is ECTALLY_E_STEP, a missing argument the caller's mistake.
TEST(ThresholdSteps, TheCallsReturnTheStatusOfTheirRefusal) {
  TempFolder folder;
  const std::string record = folder.path() + "/record";
  const std::string secret = folder.path() + "/s1";
  ectally_error error{};
  // Three decrypting trustees out of two is an argument error, and it must not leave a record
  // behind: the next call makes one at the same path.
  EXPECT_EQ(ectally_threshold_new(record.c_str(), 2, 2, 3, "", &error), ECTALLY_E_ARGUMENT);
  ASSERT_EQ(ectally_threshold_new(record.c_str(), 2, 2, 2, "", &error), ECTALLY_OK);
  EXPECT_EQ(ectally_threshold_new(record.c_str(), 2, 2, 2, "", &error), ECTALLY_E_STEP);
  EXPECT_EQ(ectally_threshold_reveal(record.c_str(), 1, secret.c_str(), &error), ECTALLY_E_STEP);
  ASSERT_EQ(ectally_threshold_commit(record.c_str(), 1, secret.c_str(), &error), ECTALLY_OK);
  // A null pointer has a status of its own, apart from that of a value out of range.
  EXPECT_EQ(ectally_threshold_commit(nullptr, 1, secret.c_str(), &error), ECTALLY_E_NULL_ARGUMENT);
  char* summary = nullptr;
  EXPECT_EQ(ectally_threshold_shares(record.c_str(), 1, secret.c_str(), &summary, &error),
            ECTALLY_E_STEP);
  EXPECT_EQ(summary, nullptr);
  // Trustee 2 has not even committed, but the message names what trustee 1 itself still owes
  // first.
  EXPECT_NE(std::string(error.message).find("trustee 1 has not done 'reveal' yet"),
            std::string::npos)
      << error.message;
  // `keygen` is a step of elections without a threshold, so on this record it is out of place
  // however good its arguments are.
  EXPECT_EQ(ectally_election_keygen(record.c_str(), 2, (secret + "2").c_str(), &error),
            ECTALLY_E_STEP);
  EXPECT_EQ(ectally_election_open(record.c_str(), &summary, &error), ECTALLY_E_STEP);
  ectally_free(summary);
}

TEST(ThresholdSteps, AStepOutOfOrderIsRefusedAndChangesNothing) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 3, 2);
  const auto refused = [&](const std::vector<std::string>& words, const std::string& part) {
    const auto before = folder_files(e.record());
    const testing::Run run = run_cli(words);
    EXPECT_EQ(run.status, 2) << words[1];
    EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    EXPECT_EQ(folder_files(e.record()), before) << words[1];
  };
  const auto as = [&](const char* word, std::size_t k, const std::string& secret = "") {
    return std::vector<std::string>{"trustee",  word,
                                    e.record(), std::to_string(k),
                                    "--secret", secret.empty() ? e.secret(k) : secret};
  };
  ASSERT_EQ(e.step("commit", 1).status, 0);
  refused(as("reveal", 1), "trustee 2 has not done 'commit' yet");
  refused(as("commit", 1, e.secret(9)), "trustee 1 has committed already");
  refused(as("keygen", 2), "its trustees run 'ectally trustee commit'");
  refused(as("commit", 4), "this election has trustees 1 to 3");
  refused({"election", "open", e.record()}, "");
  // A secret file is never overwritten, nor kept in the record.
  refused(as("commit", 2, e.secret(1)), "exists already, and a secret file is never overwritten");
  refused(as("commit", 2, e.file("secret")), "inside the record folder, which is published");
  ASSERT_EQ(e.step("commit", 2).status, 0);
  ASSERT_EQ(e.step("commit", 3).status, 0);
  refused(as("reveal", 1, e.secret(2)), "the secret file of trustee 2, not of trustee 1");
  ASSERT_EQ(e.step("reveal", 1).status, 0);
  refused(as("reveal", 1), "trustee 1 has revealed already");
  refused(as("shares", 1), "trustee 2 has not done 'reveal' yet");
  for (const std::size_t k : std::vector<std::size_t>{2, 3})
    ASSERT_EQ(e.step("reveal", k).status, 0);
  for (const std::size_t k : std::vector<std::size_t>{1, 2, 3})
    ASSERT_EQ(e.step("shares", k).status, 0);
  refused(as("shares", 1), "trustee 1 has sent its shares already");
  ASSERT_EQ(e.step("check-shares", 1).status, 0);
  refused(as("check-shares", 1), "trustee 1 has checked its shares already");
  EXPECT_EQ(e.step("answer", 1).out,
            "trustee 1: no complaint against it is waiting for an answer\n");

  // The command line's own mistakes.
  const testing::Run alone =
      run_cli({"election", "new", folder.path() + "/other", "--options", "2", "--threshold", "3"});
  EXPECT_EQ(alone.status, 1);
  EXPECT_NE(alone.err.find("--threshold T goes with --trustees N"), std::string::npos);
  const testing::Run above = run_cli({"election", "new", folder.path() + "/other", "--options", "2",
                                      "--trustees", "3", "--threshold", "4"});
  EXPECT_EQ(above.status, 2);
  EXPECT_NE(above.err.find("threshold 4: must be from 1 to the trustee count, 3"),
            std::string::npos)
      << above.err;
}

// The trustees' secret files: named by their own path, outside the record, and no copy of one
// left behind by a step that was killed.

std::string secret_file(const std::string& path, const std::string& text) {
  write_file(path, text);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  return path;
}

// A decryption through a link would replace the link and leave the polynomial and the shares
// in the file it names: the link is refused, and both are left as they were.
TEST(ThresholdSecrets, ASecretFileNamedThroughALinkIsRefusedAndLeftAsItWas) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 2, 2);
  deal(e);
  ASSERT_EQ(run_cli({"election", "open", e.record()}).status, 0);
  vote_and_close(e);
  const std::string kept = folder.path() + "/kept-s1";
  fs::rename(e.secret(1), kept);
  fs::create_symlink(kept, e.secret(1));
  const std::string before = read_file(kept);
  const testing::Run refused = e.step("decrypt", 1);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find(e.secret(1) + ": a symbolic link: name the secret file itself"),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(fs::is_symlink(e.secret(1)));
  EXPECT_EQ(read_file(kept), before);
  EXPECT_FALSE(fs::exists(e.file("trustee-1.partial")));
  // Named by its own path, the same file decrypts, and only x'_L is kept.
  ectally_error error{};
  EXPECT_EQ(ectally_election_decrypt(e.record().c_str(), 1, e.secret(1).c_str(), &error),
            ECTALLY_E_READ);
  ASSERT_EQ(ectally_election_decrypt(e.record().c_str(), 1, kept.c_str(), &error), ECTALLY_OK)
      << error.message;
  EXPECT_EQ(read_file(kept).find("coefficients"), std::string::npos);
}

// Wherever in the record the file would go, through whatever links: refused, nothing written.
TEST(ThresholdSecrets, ASecretFileAnywhereInTheRecordIsRefused) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 2, 2);
  fs::create_directories(e.file("notes/old"));
  fs::create_directory_symlink(e.file("notes"), folder.path() + "/vault");
  fs::create_directory_symlink(e.record(), folder.path() + "/same");
  for (const std::string& path :
       {e.file("notes/s1"), e.file("notes/old/s1"), e.file("notes/old/../s1"),
        folder.path() + "/vault/old/s1", folder.path() + "/same/s1"}) {
    const auto before = folder_files(e.record());
    const testing::Run refused = run_cli({"trustee", "commit", e.record(), "1", "--secret", path});
    EXPECT_EQ(refused.status, 2) << path;
    EXPECT_NE(refused.err.find(path + ": inside the record folder, which is published"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(folder_files(e.record()), before) << path;
    EXPECT_FALSE(fs::exists(path)) << path;
  }
  // A folder outside the record, named through a link, is the trustee's own.
  fs::create_directory_symlink(e.root + "/secrets", folder.path() + "/mine");
  EXPECT_EQ(run_cli({"trustee", "commit", e.record(), "1", "--secret", folder.path() + "/mine/s1"})
                .status,
            0);
}

// What a writer killed before its rename or its unlink leaves beside the secret file (a copy
// under its temporary name, or a second link to the file) goes at the next step on that file,
// overwritten first; what is not such a copy of this very file stays as it was.
TEST(ThresholdSecrets, TheNextStepRemovesTheCopiesAKilledStepLeftBehind) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 2, 2);
  e.each("commit");
  const std::string s1 = e.secret(1);
  const std::string whole = read_file(s1);
  const std::vector<std::string> copies = {s1 + ".tmp.4242", s1 + ".new.4343",
                                           s1 + ".new.77.tmp.77"};
  for (const std::string& copy : copies) secret_file(copy, whole);
  fs::create_hard_link(s1, s1 + ".tmp.31");
  // An open copy shows what became of its bytes once its name is gone.
  const int watched = ::open(copies[1].c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(watched, 0);
  const std::string target = secret_file(folder.path() + "/target", "the user's\n");
  const std::map<std::string, std::string> others = {
      {s1 + ".tmp.keep", "notes\n"},     // not a process's copy
      {e.secret(10) + ".tmp.5", whole},  // a copy of another secret file
      {s1 + ".tmp.6", "shared\n"},       // others may read it: no copy a writer made
      {s1 + ".new.8.tmp.9", whole},      // the copy of a file named s1.new.8
  };
  for (const auto& [path, text] : others) secret_file(path, text);
  fs::permissions(s1 + ".tmp.6", fs::perms::group_read, fs::perm_options::add);
  fs::create_symlink(target, s1 + ".new.12");

  const testing::Run revealed = e.step("reveal", 1);
  ASSERT_EQ(revealed.status, 0) << revealed.err;
  for (const std::string& copy : copies) EXPECT_FALSE(fs::exists(copy)) << copy;
  EXPECT_FALSE(fs::exists(s1 + ".tmp.31"));
  EXPECT_EQ(read_file(s1), whole);
  std::string left(whole.size(), 'x');
  EXPECT_EQ(::pread(watched, left.data(), left.size(), 0), static_cast<ssize_t>(left.size()));
  EXPECT_EQ(left, std::string(whole.size(), '\0'));
  ::close(watched);
  for (const auto& [path, text] : others) EXPECT_EQ(read_file(path), text) << path;
  EXPECT_TRUE(fs::is_symlink(s1 + ".new.12"));
  EXPECT_EQ(read_file(target), "the user's\n");

  // A keygen's or commit's copy goes at the next write of that name too.
  secret_file(e.secret(2) + ".tmp.4444", whole);
  fs::remove(e.secret(2));
  fs::remove(e.file("trustee-2.commitment-hash"));
  ASSERT_EQ(e.step("commit", 2).status, 0);
  EXPECT_FALSE(fs::exists(e.secret(2) + ".tmp.4444"));
}

// A step really killed while it writes the secret file: a limit on the size of the files it may
// write ends it with SIGXFSZ half-way through the file, and its copy is left; the next step on
// that file removes it.
TEST(ThresholdSecrets, TheCopyOfAStepKilledWhileWritingGoesAtTheNextStep) {
  TempFolder folder;
  const Election e = make_election(folder.path() + "/e", 2, 2);
  const auto killed = [&](const char* word) {
    const testing::Run run =
        run_program({"/bin/sh", "-c", "ulimit -f 1; exec \"$0\" \"$@\"", ECTALLY_EXE, "trustee",
                     word, e.record(), "1", "--secret", e.secret(1)});
    EXPECT_EQ(run.signal, SIGXFSZ) << word << ": " << run.err;
  };
  const auto copies = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(e.root + "/secrets"))
      if (entry.path().filename().string().rfind("s1.", 0) == 0)
        names.push_back(entry.path().filename().string());
    return names;
  };
  ASSERT_EQ(e.step("commit", 2).status, 0);
  killed("commit");
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(copies()[0].rfind("s1.tmp.", 0), 0u) << copies()[0];
  EXPECT_FALSE(fs::exists(e.secret(1)));
  ASSERT_EQ(e.step("commit", 1).status, 0);
  EXPECT_EQ(copies(), std::vector<std::string>{});
  for (const char* word : {"reveal", "shares"}) e.each(word);
  const std::string committed = read_file(e.secret(1));
  killed("check-shares");
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(copies()[0].rfind("s1.new.", 0), 0u) << copies()[0];
  EXPECT_EQ(read_file(e.secret(1)), committed);
  ASSERT_EQ(e.step("check-shares", 1).status, 0);
  EXPECT_EQ(copies(), std::vector<std::string>{});
  EXPECT_NE(read_file(e.secret(1)).find("\nchecked"), std::string::npos);
}

}  // namespace
}  // namespace ectally::testing
