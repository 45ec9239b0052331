#pragma once
// The dealing of a t-of-n election as its record holds it: the threshold, the trustee count,
// each trustee's commitment hash, public line, key proof, commitments and coefficient proofs,
// and the complaints with their answers. Every reader of these files goes through here, so the
// election's steps and the verifier judge each trustee by the same rule: a trustee is qualified
// when its files are all there and well formed, its proofs hold, its hash matches, and every
// complaint against it has an answer whose share holds against its commitments. A complaint
// file is a complaint whatever it holds: a word other than `missing` or `invalid` is a fault
// of the record, never a way for the accused to be spared its answer.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/threshold.h"
#include "record/layout.h"
#include "record/record_files.h"

namespace ectally::record {

// A fault of the whole dealing: the threshold or the trustee count does not read. what()
// names the file and line.
class DealingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One trustee of the dealing and why it is not qualified ("" when it is): the message names
// the file and line, e.g. "trustee-3.commitment-proofs line 1: coefficient 2's proof fails".
struct DealingTrustee {
  std::size_t index = 0;
  std::string fault;       // "" when qualified
  bool files_hold = true;  // its own files hold, whatever the complaints against it
};

struct Dealing {
  std::size_t trustees = 0;                       // n, from trustee-count
  std::size_t threshold = 0;                      // t, from threshold
  std::vector<DealingTrustee> members;            // 1..n in order
  std::vector<std::size_t> qualified;             // ascending
  std::vector<proof::DealerCommitments> dealers;  // the qualified's A1 and F, same order
  std::vector<std::string> public_lines;          // the qualified's public lines, same order
  std::size_t complaints = 0;                     // complaint files seen
  std::size_t answered = 0;                       // of them answered by a share that holds
  // The complaint files that do not read as `missing` or `invalid`, each by file and line.
  // Each is still a complaint its trustee must answer; the record it is in does not verify.
  std::vector<std::string> malformed_complaints;
  // The trustees `left-out` names: the election opened without waiting for their round.
  std::vector<std::size_t> left_out;
};

// The text of a trustee's shares-checked file.
constexpr char kSharesCheckedText[] = "checked";

// What a trustee still owes its round of the dealing, the first of: commit, reveal, shares
// (a share to another trustee neither sent nor complained of), check-shares, answer (a
// complaint against it unanswered). Empty `step` when the round is done.
struct RoundOwed {
  std::string step;  // the word of `ectally trustee STEP`, or ""
  std::string file;  // the file that is not there, e.g. "trustee-2.shares-checked"
};
// A share to a trustee of `unfit` (whose own files do not hold, so no dealer seals to it) is
// not owed; the verifier passes none, and so judges a left-out trustee at least as strictly.
RoundOwed round_owed(const RecordFolder& folder, std::size_t trustees, std::size_t index,
                     const std::vector<std::size_t>& unfit = {});

// The trustee count of a record's `trustee-count` file: decimal without leading zeros, from 1
// to 1000. Throws DealingError naming the file and line.
std::size_t trustee_count_in(const RecordFolder& folder);
// The threshold of a t-of-n record's `threshold` file, from 1 to `trustees`, read the same way.
std::size_t threshold_in(const RecordFolder& folder, std::size_t trustees);

// Trustee indices as `qualified` and `left-out` hold them: from 1 to `trustees`, ascending,
// decimal without leading zeros, single spaces. "" or the fault, naming `name` line 1.
std::string indices_in(const std::string& name, const std::string& text, std::size_t trustees,
                       std::vector<std::size_t>& indices);

// One dealer's own files judged as read_dealing judges them before the complaints against
// it: hash, public line, commitments, key proof and coefficient proofs. The shares are checked
// while a dealer may still owe answers, so their check takes the commitments from here.
struct DealerFiles {
  std::string fault;  // "" when the files hold, else the first that does not, by file and line
  std::string public_line;
  proof::DealerCommitments dealer;  // A1 and F, when the files hold
};

DealerFiles read_dealer(const RecordFolder& folder, const Curve& curve,
                        const proof::Election& election, std::string_view id, std::size_t threshold,
                        std::size_t index);

// Whether the folder is a threshold election (has `threshold`).
bool is_threshold(const RecordFolder& folder);

// Reads threshold, trustee-count and every dealing file (but not `qualified`), and judges each
// trustee by the rule above; a trustee `left-out` names is not qualified either. Throws
// DealingError only for faults of the whole dealing: a bad threshold or trustee-count line, a
// `left-out` that does not read or names a trustee whose round was done, a `shares-checked`
// file of another text.
// `leaving_out`, when given, stands for the `left-out` file: the trustees an opening is about
// to leave out, judged as the file's would be.
Dealing read_dealing(const RecordFolder& folder, const Curve& curve,
                     const proof::Election& election, std::string_view id,
                     const std::vector<std::size_t>* leaving_out = nullptr);

// VK_L: the sum of the qualified dealers' share commitments at `index`.
Point verification_key(const Curve& curve, const Dealing& dealing, std::size_t index);

// The joint polynomial's commitments: the sum of the qualified's A1, and of their F_j for each
// j. VK_L is its share commitment at L, which costs t products instead of t for each dealer.
proof::DealerCommitments joint_commitments(const Curve& curve, const Dealing& dealing);

// Trustee indices as `qualified` and `left-out` hold them: "1 2 4 5".
std::string indices_text(const std::vector<std::size_t>& indices);
// The `qualified` text of a dealing.
std::string qualified_text(const Dealing& dealing);

}  // namespace ectally::record
