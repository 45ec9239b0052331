/*
 * Judges the dealing of a threshold key: which trustees qualify, and what their public values add
 * up to. `read_dealing` reads the two counts, the markers and the left-out list, then judges each
 * trustee's own files and its answers to complaints. A fault of one trustee disqualifies that
 * trustee and is kept as text, while a fault of the shared files throws DealingError and leaves no
 * dealing. `round_owed` looks only at which files are there and names the first step a trustee has
 * not done. The verification keys and joint commitments are built from the qualified dealers
 * alone.
 */
#include "record/threshold_dealing.h"

#include <algorithm>
#include <optional>

#include "group/error_place.h"
#include "proof/proofs_v2.h"
#include "proof/scalar.h"
#include "proof/strict_text.h"
#include "record/check_election.h"
#include "record/layout.h"

namespace ectally::record {

using proof::Scalar;

namespace {

constexpr std::size_t kHashDigits = 64;

// The largest file of `tokens` tokens, as the record's other files: 45 bytes a token, the line
// feed, and one byte more to name a CR before it.
std::size_t file_size(std::size_t tokens) { return tokens * 45 + 2; }

// A fault of one trustee's files, with the file and line.
struct TrusteeFault {
  std::string message;
};

// Turns an unreadable file into a fault of the trustee being judged. The reference is into `file`,
// so a temporary must be used or copied within the same expression.
const std::string& line_of(const ArtifactText& file) {
  if (!file.readable()) throw TrusteeFault{file.problem};
  return file.line;
}

// A count of `name`, from 1 to `most`.
std::size_t count_in(const RecordFolder& folder, const std::string& name, std::size_t most,
                     const std::string& what) {
  // Without its counts there is no dealing to judge, so a fault here is thrown as DealingError and
  // not laid on a trustee.
  const ArtifactText file = folder.artifact(name, 8);
  if (!file.readable()) throw DealingError(file.problem);
  std::size_t value = 0;
  const std::string problem = count_problem(name, file.line, most, what, value);
  if (!problem.empty()) throw DealingError(problem);
  return value;
}

// Capitals are refused because the digits are later compared as text with a computed hash.
bool is_lower_hex(const std::string& text, std::size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Filled through a reference as the complaints are read, so the counts survive when
// `answer_complaints` ends by throwing.
struct Answers {
  std::size_t complaints = 0;
  std::size_t answered = 0;
};

// Trustee K's commit and reveal; throws the first fault that disqualifies it.
void judge_files(const RecordFolder& folder, const Curve& curve, const proof::Election& election,
                 std::string_view id, std::size_t t, std::size_t k, DealerFiles& out) {
  // Only the first fault is reported, so the order of these steps decides which file a trustee is
  // blamed for, and through that name which check of the verifier shows it.
  const std::string hash_name = trustee_file(k, kCommitmentHashSuffix);
  const std::string hash = line_of(folder.artifact(hash_name, kHashDigits + 2));
  if (!is_lower_hex(hash, kHashDigits))
    throw TrusteeFault{hash_name + " line 1: \"" + printable(hash.substr(0, 24)) +
                       "\" is not 64 lower-case hexadecimal digits"};

  const std::string public_name = trustee_file(k, kPublicSuffix);
  // Three points at two tokens each: 6 * 45 + 2 = 272 bytes at most.
  out.public_line = line_of(folder.artifact(public_name, file_size(6)));
  std::vector<Point> line;
  std::string problem = proof::read_point_text(curve, out.public_line, 3, false, line);
  if (!problem.empty()) throw TrusteeFault{public_name + " line 1: " + problem};

  // For t = 1 there are no coefficients beyond a_0, and neither file is written.
  const std::string commitments_name = trustee_file(k, kCommitmentsSuffix);
  const std::string proofs_name = trustee_file(k, kCommitmentProofsSuffix);
  std::string commitments_text;
  std::vector<Scalar> coefficient_proofs;
  // With a threshold of 1 a stray file is a fault rather than ignored, since nothing below would
  // read or verify it.
  if (t == 1) {
    for (const std::string& name : {commitments_name, proofs_name})
      if (folder.has(name))
        throw TrusteeFault{name + ": there, though a threshold of 1 has no commitments"};
  } else {
    // One point for each coefficient after the first: a threshold of 3 gives 2 points, 4 tokens
    // and at most 182 bytes. The text is kept because the hash covers its exact bytes, not the
    // points.
    commitments_text = line_of(folder.artifact(commitments_name, file_size(2 * (t - 1))));
    problem = proof::read_point_text(curve, commitments_text, t - 1, false, out.dealer.commitments);
    if (!problem.empty()) throw TrusteeFault{commitments_name + " line 1: " + problem};
  }
  // The hash was published before the lines it covers: a line changed since fails here.
  if (proof::commitment_hash(out.public_line, commitments_text) != hash)
    throw TrusteeFault{hash_name + " line 1: differs from the hash of " + public_name +
                       (t == 1 ? "" : " and " + commitments_name)};

  const std::string key_name = trustee_file(k, kKeyProofSuffix);
  std::vector<Scalar> key_proof;
  problem = proof::read_scalar_text(
      line_of(folder.artifact(key_name, file_size(proof::kKeyProofScalars))),
      proof::kKeyProofScalars, key_proof);
  // Verified only once the scalars have been read, so that a reading fault is not replaced by a
  // proof fault.
  if (problem.empty())
    problem = proof::verify_key_proof_v2(curve, election, id, k, line, key_proof);
  if (!problem.empty()) throw TrusteeFault{key_name + " line 1: " + problem};

  // Two scalars prove each coefficient commitment, so a threshold of 3 needs 4.
  if (t > 1) {
    problem = proof::read_scalar_text(line_of(folder.artifact(proofs_name, file_size(2 * (t - 1)))),
                                      2 * (t - 1), coefficient_proofs);
    if (problem.empty())
      problem = proof::verify_coefficient_proofs(curve, election, id, k, out.dealer.commitments,
                                                 coefficient_proofs);
    if (!problem.empty()) throw TrusteeFault{proofs_name + " line 1: " + problem};
  }
  // The first point of the public line is the dealer's commitment to its constant term;
  // `share_matches` needs it beside the others.
  out.dealer.a1 = line[0];
}

// "" when a complaint file holds one of the two words its writer gives, else why not.
std::string complaint_problem(const RecordFolder& folder, const std::string& name) {
  // Both words have 7 letters, so 16 bytes are ample. A longer file comes back as a problem naming
  // its size limit.
  const ArtifactText file = folder.artifact(name, 16);
  if (!file.readable()) return file.problem;
  if (file.line == "missing" || file.line == "invalid") return "";
  return name + " line 1: \"" + printable(file.line.substr(0, 16)) +
         (file.line.size() > 16 ? "\"..." : "\"") + " is neither missing nor invalid";
}

// The complaints against K, each counted; throws the first one without an answer that holds.
// A complaint file that is there is a complaint, even when its text is wrong: the accused
// answers it all the same, and the text is recorded as a fault of the record.
void answer_complaints(const RecordFolder& folder, const Curve& curve,
                       const proof::Election& election, std::size_t n, std::size_t k,
                       const DealerFiles& files, Answers& out,
                       std::vector<std::string>& malformed) {
  // Held back until the loop ends: throwing at once would leave later complaints uncounted and
  // their malformed texts unrecorded.
  std::optional<TrusteeFault> unanswered;
  std::string problem;
  for (std::size_t l = 1; l <= n; ++l) {
    if (l == k) continue;
    const std::string complaint = trustee_file(l, kComplaintOfSuffix + std::to_string(k));
    if (!folder.has(complaint)) continue;
    ++out.complaints;
    problem = complaint_problem(folder, complaint);
    if (!problem.empty()) malformed.push_back(problem);
    // A trustee whose own files fail has no commitments to test a share against. Its complaints
    // are still counted, but none as answered.
    if (!files.fault.empty()) continue;
    const std::string answer = trustee_file(k, kRevealToSuffix + std::to_string(l));
    try {
      const ArtifactText file = folder.artifact(answer, file_size(1));
      // An absent answer is told apart from an unreadable one, so that the fault can name the
      // complaint left open.
      if (file.missing) throw TrusteeFault{answer + ": not there: " + complaint + " has no answer"};
      std::vector<Scalar> share;
      problem = proof::read_scalar_text(line_of(file), 1, share);
      if (!problem.empty()) throw TrusteeFault{answer + " line 1: " + problem};
      // The share must fit the accused dealer's commitments at the receiver's index `l`, not at
      // the dealer's own `k`.
      if (!proof::share_matches(curve, election, files.dealer.a1, files.dealer.commitments, l,
                                share[0]))
        throw TrusteeFault{answer + " line 1: the share to trustee " + std::to_string(l) +
                           " does not hold against trustee " + std::to_string(k) +
                           "'s commitments"};
      // Reached only when the share was read and matched, so `answered` never exceeds
      // `complaints`.
      ++out.answered;
    } catch (const TrusteeFault& fault) {
      if (!unanswered) unanswered = fault;
    }
  }
  if (unanswered) throw *unanswered;
}

// Searches one by one because `unfit` and `leaving_out` come from callers and need not be in
// order.
bool contains(const std::vector<std::size_t>& indices, std::size_t index) {
  for (const std::size_t i : indices)
    if (i == index) return true;
  return false;
}

// `left-out` as open wrote it; each trustee it names must have owed its round something.
std::vector<std::size_t> left_out_in(const RecordFolder& folder, std::size_t n) {
  std::vector<std::size_t> left_out;
  // No such file means that nobody was left out.
  if (!folder.has(kLeftOutFile)) return left_out;
  const ArtifactText file = folder.artifact(kLeftOutFile, 5 * n + 2);
  if (!file.readable()) throw DealingError(file.problem);
  const std::string problem = indices_in(kLeftOutFile, file.line, n, left_out);
  if (!problem.empty()) throw DealingError(problem);
  // An empty step means that nothing is owed, so naming such a trustee would shut out one that had
  // finished. The fault is thrown for the whole dealing, as the list is not any trustee's own
  // file.
  for (const std::size_t k : left_out)
    if (round_owed(folder, n, k).step.empty())
      throw DealingError(std::string(kLeftOutFile) + " line 1: names trustee " + std::to_string(k) +
                         ", whose round of the dealing was done: a trustee is left out only "
                         "when it has not finished");
  return left_out;
}

// An absent marker is no fault here; `round_owed` reports it as a step not yet done. A marker with
// the wrong text stops the whole dealing.
void check_markers(const RecordFolder& folder, std::size_t n) {
  for (std::size_t k = 1; k <= n; ++k) {
    const std::string name = trustee_file(k, kSharesCheckedSuffix);
    if (!folder.has(name)) continue;
    const ArtifactText file = folder.artifact(name, 16);
    if (!file.readable()) throw DealingError(file.problem);
    if (file.line != kSharesCheckedText)
      throw DealingError(name + " line 1: \"" + printable(file.line.substr(0, 16)) +
                         "\" is not the word " + kSharesCheckedText);
  }
}

}  // namespace

// Returns an empty text on success. After a fault `indices` may hold the part read so far and must
// not be used.
std::string indices_in(const std::string& name, const std::string& text, std::size_t trustees,
                       std::vector<std::size_t>& indices) {
  const std::string fault = name + " line 1: \"" + printable(text.substr(0, 24)) +
                            (text.size() > 24 ? "\"..." : "\"") +
                            " is not trustee indices from 1 to " + std::to_string(trustees) +
                            ", ascending, in decimal without leading zeros, separated by single "
                            "spaces";
  indices.clear();
  std::size_t at = 0;
  // The bound includes the end of the text, so an empty text or a trailing space yields an empty
  // token and is refused. "1 3" gives 1, then 3, and then `at` is 4, past the size of 3.
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string token = text.substr(at, end - at);
    // Four digits at most keep the sum far from overflow, and refusing a first digit of 0 rules
    // out index 0 as well as leading zeros.
    if (token.empty() || token.size() > 4 || token[0] == '0') return fault;
    std::size_t index = 0;
    for (char c : token) {
      if (c < '0' || c > '9') return fault;
      index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    // Strictly greater than the last one, which refuses duplicates as well as disorder: "2 2"
    // fails at its second token.
    if (index > trustees || (!indices.empty() && index <= indices.back())) return fault;
    indices.push_back(index);
    at = end + 1;
  }
  return "";
}

// The steps are tried in the order of the dealing and the first one lacking a file is returned,
// with that file's name. Contents are not read, so a file with faults still counts as done.
RoundOwed round_owed(const RecordFolder& folder, std::size_t n, std::size_t k,
                     const std::vector<std::size_t>& unfit) {
  for (const auto& [suffix, step] :
       {std::pair<const char*, const char*>{kCommitmentHashSuffix, "commit"},
        {kPublicSuffix, "reveal"}})
    if (!folder.has(trustee_file(k, suffix))) return {step, trustee_file(k, suffix)};
  const auto complaint_of = [&](std::size_t l) {
    return trustee_file(l, kComplaintOfSuffix + std::to_string(k));
  };
  // A share that is not there is excused when its receiver has already complained, since that is
  // then settled by an answer, or when the caller calls the receiver unfit.
  for (std::size_t l = 1; l <= n; ++l) {
    const std::string share = trustee_file(k, kShareForSuffix + std::to_string(l));
    if (l != k && !folder.has(share) && !folder.has(complaint_of(l)) && !contains(unfit, l))
      return {"shares", share};
  }
  if (!folder.has(trustee_file(k, kSharesCheckedSuffix)))
    return {"check-shares", trustee_file(k, kSharesCheckedSuffix)};
  // Each complaint against `k` needs an answer file to that receiver. These come last, after the
  // marker for having checked the shares.
  for (std::size_t l = 1; l <= n; ++l) {
    const std::string answer = trustee_file(k, kRevealToSuffix + std::to_string(l));
    if (l != k && folder.has(complaint_of(l)) && !folder.has(answer)) return {"answer", answer};
  }
  // An empty step tells callers that nothing is owed.
  return {};
}

std::size_t trustee_count_in(const RecordFolder& folder) {
  return count_in(folder, kTrusteeCountFile, static_cast<std::size_t>(kMostTrustees),
                  "a trustee count");
}

// Bounded by the trustee count, so that count must be read first; a threshold of 4 among 3
// trustees is refused.
std::size_t threshold_in(const RecordFolder& folder, std::size_t trustees) {
  return count_in(folder, kThresholdFile, trustees, "a threshold");
}

// Tests only that the file is there. Its value is not judged until `threshold_in` reads it.
bool is_threshold(const RecordFolder& folder) { return folder.has(kThresholdFile); }

DealerFiles read_dealer(const RecordFolder& folder, const Curve& curve,
                        const proof::Election& election, std::string_view id, std::size_t threshold,
                        std::size_t index) {
  DealerFiles files;
  try {
    judge_files(folder, curve, election, id, threshold, index, files);
  } catch (const TrusteeFault& fault) {
    // Replaces the whole result, so no commitments or public line read before the fault can reach
    // a caller.
    files = DealerFiles{fault.message, "", {}};
  }
  return files;
}

Dealing read_dealing(const RecordFolder& folder, const Curve& curve,
                     const proof::Election& election, std::string_view id,
                     const std::vector<std::size_t>* leaving_out) {
  Dealing dealing;
  dealing.trustees = trustee_count_in(folder);
  dealing.threshold = threshold_in(folder, dealing.trustees);
  check_markers(folder, dealing.trustees);
  // A caller's own list stands in for the file, which is then not read, and its trustees are not
  // tested for owing a step.
  dealing.left_out = leaving_out ? *leaving_out : left_out_in(folder, dealing.trustees);
  for (std::size_t k = 1; k <= dealing.trustees; ++k) {
    DealerFiles files = read_dealer(folder, curve, election, id, dealing.threshold, k);
    DealingTrustee member{k, files.fault, files.fault.empty()};
    Answers answers;
    try {
      answer_complaints(folder, curve, election, dealing.trustees, k, files, answers,
                        dealing.malformed_complaints);
    } catch (const TrusteeFault& fault) {
      if (member.fault.empty()) member.fault = fault.message;
    }
    // Added after the catch, so a trustee disqualified over one complaint still contributes all of
    // its counts.
    dealing.complaints += answers.complaints;
    dealing.answered += answers.answered;
    // A trustee with a fault of its own keeps it; being left out is given as the reason only for
    // one that would otherwise qualify.
    if (member.fault.empty() && contains(dealing.left_out, k))
      member.fault = std::string(kLeftOutFile) + " line 1: trustee " + std::to_string(k) +
                     " had not done '" + round_owed(folder, dealing.trustees, k).step +
                     "' when the election opened without it";
    // The three lists grow together, so position q means the same trustee in each. If 1 and 3 of 3
    // qualify, position 1 is trustee 3.
    if (member.fault.empty()) {
      dealing.qualified.push_back(k);
      dealing.dealers.push_back(std::move(files.dealer));
      dealing.public_lines.push_back(std::move(files.public_line));
    }
    // Every trustee is entered, qualified or not, so that the verifier can report the faults too.
    dealing.members.push_back(std::move(member));
  }
  return dealing;
}

Point verification_key(const Curve& curve, const Dealing& dealing, std::size_t index) {
  return proof::verification_key(curve, dealing.dealers, index);
}

// Adds the dealers' commitments coefficient by coefficient. The sums start at infinity, which adds
// nothing, so without qualified dealers they stay there.
proof::DealerCommitments joint_commitments(const Curve& curve, const Dealing& dealing) {
  proof::DealerCommitments joint;
  curve.set_infinity(joint.a1);
  joint.commitments.resize(dealing.threshold > 0 ? dealing.threshold - 1 : 0);
  for (Point& point : joint.commitments) curve.set_infinity(point);
  for (const proof::DealerCommitments& dealer : dealing.dealers) {
    curve.add(joint.a1, joint.a1, dealer.a1);
    // Each qualified dealer has exactly threshold - 1 commitments, as `judge_files` demands, so
    // the index fits. A threshold of 3 makes two sums beside `a1`.
    for (std::size_t j = 0; j < joint.commitments.size(); ++j)
      curve.add(joint.commitments[j], joint.commitments[j], dealer.commitments[j]);
  }
  return joint;
}

// The spelling that `indices_in` reads back: 1 and 3 give "1 3", with no trailing space or line
// feed. The order is the caller's.
std::string indices_text(const std::vector<std::size_t>& indices) {
  std::string text;
  for (std::size_t index : indices) {
    if (!text.empty()) text += ' ';
    text += std::to_string(index);
  }
  return text;
}

std::string qualified_text(const Dealing& dealing) { return indices_text(dealing.qualified); }

}  // namespace ectally::record
