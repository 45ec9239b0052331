// The one reader of a t-of-n dealing: an honest dealing qualifies every trustee with the
// verification keys of their x'_L, and each fault of a trustee's files or answers disqualifies
// that trustee alone, named by file and line.
#include "record/threshold_dealing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "proof/proof_steps.h"
#include "tests/election_folder.h"
#include "tests/seeded_random.h"
#include "tests/threshold_record.h"

namespace ectally::testing {
namespace {

using record::Dealing;
using record::read_dealing;
using record::RecordFolder;

// Keeps the low 31 bits, so the seed is never negative.
std::int32_t seed_of(SeededRandom& random) {
  return static_cast<std::int32_t>(random.next() & 0x7fffffff);
}

// Goes through real files: the record is written out and read back. Changes a test makes to
// made.files() count only if they come before this call.
Dealing dealing_of(const ThresholdRecord& made, const std::string& folder) {
  made.write(folder);
  return read_dealing(RecordFolder(folder), made.curve(), made.election(), made.id());
}

TEST(ThresholdDealing, HonestDealingsQualifyEveryTrusteeWithTheirVerificationKeys) {
  SeededRandom random("ThresholdDealing");
  struct Case {
    std::size_t n, t;
  };
  // Besides thresholds between the extremes, this takes in a threshold of 1, where no commitments
  // files are written, and 3 of 3, where the threshold equals the trustee count.
  for (const Case c : {Case{5, 3}, Case{3, 2}, Case{2, 1}, Case{3, 3}}) {
    SCOPED_TRACE(std::to_string(c.t) + " of " + std::to_string(c.n));
    // A new folder for each case keeps out files of the case before, such as those of a fifth
    // trustee when the next record has three.
    TempFolder folder;
    ThresholdRecord made(c.n, c.t, 2, seed_of(random));
    const Dealing dealing = dealing_of(made, folder.path());
    EXPECT_EQ(dealing.trustees, c.n);
    EXPECT_EQ(dealing.threshold, c.t);
    ASSERT_EQ(dealing.members.size(), c.n);
    // The keys are derived in two ways, from the dealing as a whole and from the joint
    // commitments. Both must equal g times the secret that the record summed from the polynomials
    // themselves.
    const proof::DealerCommitments joint = record::joint_commitments(made.curve(), dealing);
    for (std::size_t k = 1; k <= c.n; ++k) {
      // Members are stored in index order, trustee k at position k - 1.
      EXPECT_EQ(dealing.members[k - 1].index, k);
      EXPECT_EQ(dealing.members[k - 1].fault, "");
      Point expected;
      proof::multiply_secret(made.curve(), expected, made.election().g, made.decryption_secret(k));
      EXPECT_TRUE(made.curve().equal(record::verification_key(made.curve(), dealing, k), expected));
      EXPECT_TRUE(made.curve().equal(
          proof::share_commitment(made.curve(), joint.a1, joint.commitments, k), expected));
    }
    EXPECT_EQ(record::qualified_text(dealing), made.files()["qualified"]);
    EXPECT_EQ(dealing.public_lines.size(), c.n);
    EXPECT_EQ(dealing.complaints, 0u);
    EXPECT_TRUE(record::is_threshold(RecordFolder(folder.path())));
  }
}

// A complaint file holds `missing` or `invalid`; any other text is reported by its file and
// line, and is a complaint all the same: the accused stays qualified only by its answer.
TEST(ThresholdDealing, AComplaintOfAnotherTextIsAFaultAndStillAComplaint) {
  SeededRandom random("ThresholdDealing complaints");
  // `answer` decides whether trustee 2 stays qualified, while `malformed` is only what is reported
  // about the complaint's text. The rows mix the two, so that neither can be mistaken for the
  // cause of the other: "bogus" with a right answer keeps all five, "missing" with no answer drops
  // trustee 2.
  const struct {
    const char* text;
    Answer answer;
    const char* malformed;  // "" when the complaint reads
    const char* qualified;
  } cases[] = {
      {"invalid", Answer::kRightShare, "", "1 2 3 4 5"},
      {"missing", Answer::kNone, "", "1 3 4 5"},
      {"bogus", Answer::kRightShare,
       "trustee-4.complaint-2 line 1: \"bogus\" is neither missing nor invalid", "1 2 3 4 5"},
      {"Missing", Answer::kNone,
       "trustee-4.complaint-2 line 1: \"Missing\" is neither missing nor invalid", "1 3 4 5"},
      {"invalid invalid", Answer::kNone,
       "trustee-4.complaint-2 line 1: \"invalid invalid\" is neither missing nor invalid",
       "1 3 4 5"},
      {"invalid\nmore", Answer::kRightShare, "trustee-4.complaint-2 line 2: a second line",
       "1 2 3 4 5"},
      {"", Answer::kNone, "trustee-4.complaint-2 line 1: empty", "1 3 4 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempFolder folder;
    // Dealer 2 gives receiver 4 a bad share, so the record already holds trustee-4.complaint-2
    // with the text "invalid", and trustee-2.reveal-4 when the answer is a right share.
    ThresholdRecord made(5, 3, 1, seed_of(random), {{2, 4, c.answer}});
    // Replaces only the complaint's text. Writing adds a line feed, so "" becomes one empty line
    // and "invalid\nmore" becomes two lines.
    made.files()["trustee-4.complaint-2"] = c.text;
    const Dealing dealing = dealing_of(made, folder.path());
    EXPECT_EQ(record::qualified_text(dealing), c.qualified);
    // A text that does not read still counts as one complaint.
    EXPECT_EQ(dealing.complaints, 1u);
    if (*c.malformed == '\0') {
      EXPECT_TRUE(dealing.malformed_complaints.empty());
    } else {
      EXPECT_EQ(dealing.malformed_complaints, std::vector<std::string>{c.malformed});
    }
  }
}

TEST(ThresholdDealing, ComplaintsAreAnsweredOrDisqualify) {
  SeededRandom random("ThresholdDealing");
  TempFolder folder;
  // Trustee 2 answers 4's complaint with the right share; 3 answers 1's with a wrong one; 5
  // does not answer 2's.
  ThresholdRecord made(
      5, 3, 1, seed_of(random),
      {{2, 4, Answer::kRightShare}, {3, 1, Answer::kWrongShare}, {5, 2, Answer::kNone}});
  const Dealing dealing = dealing_of(made, folder.path());
  // Trustee 2 stays because its revealed share holds; 3 and 5 drop out.
  EXPECT_EQ(record::qualified_text(dealing), "1 2 4");
  EXPECT_EQ(record::qualified_text(dealing), made.files()["qualified"]);
  EXPECT_EQ(dealing.complaints, 3u);
  // Two of the three complaints have a reveal file, but the wrong share from trustee 3 is not
  // counted as an answer.
  EXPECT_EQ(dealing.answered, 1u);
  EXPECT_EQ(dealing.members[2].fault,
            "trustee-3.reveal-1 line 1: the share to trustee 1 does not hold against trustee "
            "3's commitments");
  EXPECT_EQ(dealing.members[4].fault,
            "trustee-5.reveal-2: not there: trustee-2.complaint-5 has no answer");
  // The keys of the three that remain are the keys of their x'_L.
  for (const std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    // The secrets in the record are sums over the qualified dealers 1, 2 and 4 only, so a key that
    // still took in dealer 3 or 5 would differ.
    Point expected;
    proof::multiply_secret(made.curve(), expected, made.election().g, made.decryption_secret(k));
    EXPECT_TRUE(made.curve().equal(record::verification_key(made.curve(), dealing, k), expected));
  }
}

TEST(ThresholdDealing, EachFaultOfATrusteesFilesDisqualifiesItAlone) {
  SeededRandom random("ThresholdDealing");
  using Files = std::map<std::string, std::string>;
  // Always changes the character, even when it was an 'A', and keeps the length of the text, so
  // the proof is altered but not shortened.
  const auto swap_digit = [](std::string& text, std::size_t at) {
    text[at] = text[at] == 'A' ? 'B' : 'A';
  };
  struct Case {
    const char* what;
    std::size_t t;
    std::function<void(Files&)> change;
    std::string fault;  // trustee 2's
  };
  const std::vector<Case> cases = {
      {"a public line changed since its hash", 2,
       [](Files& f) { f["trustee-2.public"] = f["trustee-1.public"]; },
       "trustee-2.commitment-hash line 1: differs from the hash of trustee-2.public and "
       "trustee-2.commitments"},
      {"commitments changed since their hash", 3,
       [](Files& f) { f["trustee-2.commitments"] = f["trustee-3.commitments"]; },
       "trustee-2.commitment-hash line 1: differs from the hash of trustee-2.public and "
       "trustee-2.commitments"},
      {"a hash of upper-case digits", 2,
       [](Files& f) {
         for (char& c : f["trustee-2.commitment-hash"]) c = static_cast<char>(std::toupper(c));
       },
       "trustee-2.commitment-hash line 1: \"" + std::string(24, '?') + "\""},
      {"a forged coefficient proof", 3,
       [&](Files& f) { swap_digit(f["trustee-2.commitment-proofs"], 50); },
       "trustee-2.commitment-proofs line 1: coefficient 1: the proof of knowledge of its "
       "discrete log fails"},
      {"another trustee's coefficient proofs", 2,
       [](Files& f) { f["trustee-2.commitment-proofs"] = f["trustee-1.commitment-proofs"]; },
       "trustee-2.commitment-proofs line 1: coefficient 1: the proof of knowledge of its "
       "discrete log fails"},
      {"another trustee's key proof", 2,
       [](Files& f) { f["trustee-2.key-proof"] = f["trustee-1.key-proof"]; },
       "trustee-2.key-proof line 1: "},
      {"no commitment proofs", 2, [](Files& f) { f.erase("trustee-2.commitment-proofs"); },
       "trustee-2.commitment-proofs: cannot be read: No such file or directory"},
      {"commitments of the wrong count", 3,
       [](Files& f) {
         // Cuts off the last point, which is two tokens: the inner rfind finds the last space and
         // the outer one the space before it, so "a b c d" becomes "a b".
         const std::string& line = f["trustee-2.commitments"];
         f["trustee-2.commitments"] = line.substr(0, line.rfind(' ', line.rfind(' ') - 1));
       },
       "trustee-2.commitments line 1: "},
      {"commitments at a threshold of 1", 1,
       [](Files& f) { f["trustee-2.commitments"] = f["trustee-1.public"]; },
       "trustee-2.commitments: there, though a threshold of 1 has no commitments"},
      {"a complaint answered by a share of the wrong form", 2,
       [](Files& f) {
         // The share itself is good here; the complaint is added by hand. It still needs an answer
         // that reads, and the fault falls on the accused trustee 2, not on trustee 3 who
         // complained.
         f["trustee-3.complaint-2"] = "missing";
         f["trustee-2.reveal-3"] = "not-a-scalar";
       },
       "trustee-2.reveal-3 line 1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // No bad shares are asked for, so the dealing is honest until `change` runs and any fault
    // comes from that change.
    ThresholdRecord made(3, c.t, 1, seed_of(random));
    c.change(made.files());
    const Dealing dealing = dealing_of(made, folder.path());
    ASSERT_EQ(dealing.members.size(), 3u);
    // The neighbours must stay free of fault even where their own files were copied into trustee
    // 2's.
    EXPECT_EQ(dealing.members[0].fault, "");
    EXPECT_EQ(dealing.members[2].fault, "");
    const std::string& fault = dealing.members[1].fault;
    // A '?' stands for a part of the message these cases do not fix.
    const std::size_t fixed = c.fault.find('?');
    // Compares up to the first '?', or the whole expected text when there is none. For the
    // upper-case hash the '?' is at position 35, so the match ends just after the opening quote.
    EXPECT_EQ(fault.substr(0, std::min(fixed, c.fault.size())),
              c.fault.substr(0, std::min(fixed, c.fault.size())));
    EXPECT_EQ(record::qualified_text(dealing), "1 3");
  }
}

TEST(ThresholdDealing, ABadThresholdOrTrusteeCountIsAFaultOfTheWholeDealing) {
  SeededRandom random("ThresholdDealing");
  // One record serves every case: the damage is done to the files on disk, so the copy in memory
  // stays whole for the next folder.
  ThresholdRecord made(3, 2, 1, seed_of(random));
  struct Case {
    const char* file;
    const char* line;  // nullptr: the file is not there
    std::string what;
  };
  // The threshold's upper limit is the trustee count, 3 here, while the count has a fixed limit of
  // 1000. "02" and " 3" name numbers within range and are refused for their form alone.
  const std::vector<Case> cases = {
      {"threshold", "0",
       "threshold line 1: \"0\" is not a threshold from 1 to 3 in decimal without leading zeros"},
      {"threshold", "4",
       "threshold line 1: \"4\" is not a threshold from 1 to 3 in decimal without leading zeros"},
      {"threshold", "02",
       "threshold line 1: \"02\" is not a threshold from 1 to 3 in decimal without leading "
       "zeros"},
      {"trustee-count", "1001",
       "trustee-count line 1: \"1001\" is not a trustee count from 1 to 1000 in decimal without "
       "leading zeros"},
      {"trustee-count", " 3",
       "trustee-count line 1: \" 3\" is not a trustee count from 1 to 1000 in decimal without "
       "leading zeros"},
      {"trustee-count", nullptr, "trustee-count: cannot be read: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    made.write(folder.path());
    const std::string path = folder.path() + "/" + c.file;
    if (c.line == nullptr)
      std::filesystem::remove(path);
    else
      write_file(path, std::string(c.line) + "\n");
    // These faults leave no dealing to return, so they arrive as an exception rather than in a
    // member's `fault`. Reaching ADD_FAILURE means that the bad file was accepted.
    try {
      read_dealing(RecordFolder(folder.path()), made.curve(), made.election(), made.id());
      ADD_FAILURE() << "read";
    } catch (const record::DealingError& error) {
      EXPECT_EQ(error.what(), c.what);
    }
  }
}

}  // namespace
}  // namespace ectally::testing
