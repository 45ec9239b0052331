/*
 * Judges a threshold record from one reading of its dealing, made in the constructor, and appends
 * one RecordCheck for each rule. `check_dealing` comes first: it reports the trustees' faults,
 * compares `qualified` with the dealing's own judgment and puts the joint key into the shared
 * election. `check_decryption` then takes the caller's aggregate, keeps the partial decryptions
 * whose proofs hold, and compares their combination and the tally with the files. A fault thrown
 * inside a check ends that check alone, so the later ones still report, saying "not checked" or
 * "not compared" when what they need is absent.
 */
#include "record/record_threshold.h"

#include <algorithm>

#include "election/cores.h"
#include "group/error_place.h"
#include "proof/proofs_v2.h"
#include "record/layout.h"
#include "record/record_checks.h"

namespace ectally::record {

namespace {

// The numeric order matters: `trustee_check` passes over a trustee whose fault has a lower kind
// than the one it is judging. Keep kComplaints the highest, since one more than it stands for no
// fault.
constexpr int kHashes = 0, kKeys = 1, kCoefficients = 2, kComplaints = 3;

// Which check a trustee's fault belongs to, by the file it names ("trustee-K.NAME ...").
int fault_kind(const std::string& fault) {
  // A trustee the election opened without: the last round of the dealing is where it stopped.
  if (fault.rfind(kLeftOutFile, 0) == 0) return kComplaints;
  const std::size_t dot = fault.find('.');
  const std::string suffix = fault.substr(dot, fault.find_first_of(" :", dot) - dot);
  if (suffix == kCommitmentHashSuffix) return kHashes;
  if (suffix == kCommitmentsSuffix || suffix == kCommitmentProofsSuffix) return kCoefficients;
  // Matched as a prefix, because the receiver's number follows the suffix in the name of an
  // answer.
  if (suffix.rfind(kRevealToSuffix, 0) == 0) return kComplaints;
  // What remains is the public line and the key proof.
  return kKeys;
}

// `qualified` as its writer gives it, the same indices as `left-out`.
std::vector<std::size_t> listed_in(const std::string& text, std::size_t trustees) {
  // `indices_in` accepts strictly ascending indices only, which is what lets `contains` search the
  // result by halves.
  std::vector<std::size_t> listed;
  const std::string problem = indices_in(kQualifiedFile, text, trustees, listed);
  if (!problem.empty()) throw Fault{problem};
  return listed;
}

// Needs ascending indices. Both lists given to it are: `listed_` by its parser, and the dealing's
// `qualified` because trustees are judged from 1 upward.
bool contains(const std::vector<std::size_t>& indices, std::size_t index) {
  return std::binary_search(indices.begin(), indices.end(), index);
}

}  // namespace

// Leaves either a dealing or the reason there is none, and the checks quote that reason. A
// DealingError does not leave the constructor, though other exceptions do.
ThresholdChecks::ThresholdChecks(const RecordFolder& folder, Curve& curve,
                                 proof::Election& election, const RecordVersion& version,
                                 const std::string& id)
    : folder_(folder), curve_(curve), election_(election), id_(id) {
  if (!version.holds_threshold()) {
    dealing_problem_ =
        std::string(kThresholdFile) + ": a t-of-n record is of version 2, with a version file";
    return;
  }
  try {
    dealing_ = read_dealing(folder, curve, election, id);
  } catch (const DealingError& error) {
    dealing_problem_ = error.what();
  }
  if (dealing_) {
    // A count that is too small would leave a trustee unjudged: with a count of 3, a public line
    // of trustee 4 shows it. The message is built before the reset, as it still needs the count.
    const std::string after = trustee_file(dealing_->trustees + 1, kPublicSuffix);
    if (folder.has(after)) {
      dealing_problem_ = after + ": there, though " + std::string(kTrusteeCountFile) + " is " +
                         std::to_string(dealing_->trustees);
      dealing_.reset();
    }
  }
  if (!dealing_) return;
  // Read once: the trustee checks and the qualified check judge the same text.
  try {
    // An index has at most 4 digits and a space, hence 5 bytes a trustee, then the line feed and
    // one byte more: 17 bytes for 3 trustees.
    listed_ = listed_in(line_of(folder.artifact(kQualifiedFile, 5 * dealing_->trustees + 2)),
                        dealing_->trustees);
  } catch (const Fault& fault) {
    listed_problem_ = fault.message;
  }
}

// A check of one kind of a trustee's files: it fails for a trustee whose files of that kind
// fail when `qualified` lists it (or cannot be read), and names a failing trustee that
// `qualified` leaves out without failing.
RecordCheck ThresholdChecks::trustee_check(const std::string& name, int kind,
                                           const std::string& covered, const std::string& verb) {
  return checked(name, [&] {
    if (!dealing_) throw Fault{"not checked: " + dealing_problem_};
    std::size_t judged = 0, left_out = 0, listed = 0;
    std::string first_left_out, first_listed;
    for (const DealingTrustee& member : dealing_->members) {
      // A trustee without a fault ranks above the last kind, so it is counted as judged in each
      // check.
      const int at = member.fault.empty() ? kComplaints + 1 : fault_kind(member.fault);
      // Example: of 4 trustees, 3 fails its hash and 2 its key proof, and `qualified` names
      // neither. The key proof check passes over 3, judges 1, 2 and 4, and reports 2 trustees that
      // hold and 1 left out.
      if (at < kind) continue;
      ++judged;
      if (at != kind) continue;
      // Without a readable `qualified` nobody counts as left out, so a failing trustee fails the
      // check.
      if (listed_ && !contains(*listed_, member.index)) {
        if (left_out++ == 0) first_left_out = member.fault;
      } else if (listed++ == 0) {
        first_listed = member.fault;
      }
    }
    if (listed > 0) {
      throw Fault{std::to_string(listed) + " of " + std::to_string(judged) + " trustees " +
                  (listed == 1 ? "fails" : "fail") +
                  (listed_ ? listed == 1 ? ", and " + std::string(kQualifiedFile) + " lists it"
                                         : ", and " + std::string(kQualifiedFile) + " lists them"
                           : "") +
                  "; first: " + first_listed};
    }
    std::string detail = covered + " of " + plural(judged - left_out, "trustee", "trustees") + verb;
    if (left_out > 0) {
      detail += "; " + plural(left_out, "trustee fails", "trustees fail") + ", left out of " +
                std::string(kQualifiedFile) + "; first: " + first_left_out;
    }
    return detail;
  });
}

// Call this before `check_decryption`, which needs the returned flag and the joint key set here.
// The flag says that the key was read, not that these checks hold.
bool ThresholdChecks::check_dealing(std::vector<RecordCheck>& checks, std::string& joint_key) {
  checks.push_back(checked("dealing", [&] {
    if (!dealing_) throw Fault{dealing_problem_};
    return "a threshold of " + std::to_string(dealing_->threshold) + " of " +
           plural(dealing_->trustees, "trustee", "trustees") +
           "; the sealed shares only their receivers can open";
  }));
  checks.push_back(trustee_check("commitment hashes", kHashes, "the commitment hashes",
                                 " match their public lines and commitments"));
  checks.push_back(trustee_check("key proofs", kKeys, "the key share proofs", " hold"));
  checks.push_back(
      trustee_check("coefficient proofs", kCoefficients, "the coefficient proofs", " hold"));
  checks.push_back(checked("complaints", [&] {
    // Run for its verdict and for the part of its detail after the semicolon; the empty wording is
    // never shown. Without a dealing it fails, and the throw below comes before `dealing_` is used
    // unguarded.
    const RecordCheck judged = trustee_check("complaints", kComplaints, "", "");
    // A malformed complaint fails the check even when its accused answered it, since it is a fault
    // of the record and disqualifies nobody.
    if (dealing_ && !dealing_->malformed_complaints.empty()) {
      const std::size_t count = dealing_->malformed_complaints.size();
      throw Fault{plural(count, "complaint file does not read", "complaint files do not read") +
                  " as missing or invalid; first: " + dealing_->malformed_complaints[0] +
                  (judged.holds ? "" : "; " + judged.detail)};
    }
    if (!judged.holds) throw Fault{judged.detail};
    const std::string answered = dealing_->complaints == 0
                                     ? "no trustee complained of a share"
                                     : std::to_string(dealing_->answered) + " of " +
                                           plural(dealing_->complaints, "complaint", "complaints") +
                                           " answered by a share that holds";
    // A detail such as " of 2 trustees; 1 trustee fails, ..." gives up its part from the semicolon
    // on, which names who was left out. Without a semicolon there is nobody to name.
    const std::size_t cut = judged.detail.find(';');
    return cut == std::string::npos ? answered : answered + judged.detail.substr(cut);
  }));

  checks.push_back(checked("qualified", [&] {
    if (!dealing_) throw Fault{"not compared: " + dealing_problem_};
    if (!listed_) throw Fault{listed_problem_};
    const std::vector<std::size_t>& listed = *listed_;
    // Members cover every index from 1 to the count and listed indices lie in that range, so
    // testing both directions for each member proves the two lists equal.
    for (const DealingTrustee& member : dealing_->members) {
      const bool judged = member.fault.empty();
      if (contains(listed, member.index) && !judged)
        throw Fault{std::string(kQualifiedFile) + " line 1: lists trustee " +
                    std::to_string(member.index) +
                    ", whom the dealing disqualifies: " + member.fault};
      if (!contains(listed, member.index) && judged)
        throw Fault{std::string(kQualifiedFile) + " line 1: leaves out trustee " +
                    std::to_string(member.index) + ", whom the dealing qualifies"};
    }
    // The list equals the dealing's by now, so its size is the number of qualified trustees.
    if (listed.size() < dealing_->threshold)
      throw Fault{std::string(kQualifiedFile) + " line 1: " +
                  plural(listed.size(), "trustee", "trustees") + ", fewer than the threshold " +
                  std::to_string(dealing_->threshold) + ": the election cannot open"};
    return indices_text(listed) + ": the " + plural(listed.size(), "trustee", "trustees") +
           " the dealing qualifies, at least the threshold " + std::to_string(dealing_->threshold);
  }));

  bool joint_known = false;
  checks.push_back(checked("joint key", [&] {
    joint_key = line_of(folder_.artifact(kJointKeyFile, file_size(6)));
    // Set before any comparison, so that a key which reads but differs, or has no dealing to
    // compare with, still lets the ballots be checked. The first of its three points is the
    // election's key.
    election_.joint = points_in(curve_, kJointKeyFile, joint_key, 3, false)[0];
    joint_known = true;
    if (!dealing_) throw Fault{"not compared: " + dealing_problem_};
    if (dealing_->qualified.empty()) throw Fault{"not compared: no trustee is qualified"};
    std::vector<Point> sums(3, Point());
    for (std::size_t q = 0; q < dealing_->qualified.size(); ++q) {
      // `public_lines[q]` belongs to trustee `qualified[q]`; the two are filled together and must
      // stay in step.
      const std::vector<Point> line =
          points_in(curve_, trustee_file(dealing_->qualified[q], kPublicSuffix),
                    dealing_->public_lines[q], 3, false);
      add_public_line(curve_, sums, line[0], line[1], line[2]);
    }
    const std::string lines =
        plural(dealing_->qualified.size(), "qualified public line", "qualified public lines");
    // Text is compared, not points, so the file must be spelled exactly as `joint_key_text` writes
    // it.
    if (joint_key_text(curve_, sums, election_.g).c_str() != joint_key)
      throw Fault{std::string(kJointKeyFile) + " line 1: differs from combpk of the " + lines};
    return "equals combpk of the " + lines;
  }));
  return joint_known;
}

void ThresholdChecks::check_decryption(const std::vector<Point>& aggregate, bool joint_known,
                                       std::optional<std::uint64_t> ballots,
                                       const std::string& ballots_fault,
                                       std::vector<RecordCheck>& checks) {
  const std::size_t options = election_.option_count;
  // Partials whose proofs hold, in ascending order of trustee. The combination below takes its
  // trustees from the front.
  std::vector<proof::TrusteePartial> held;
  checks.push_back(checked("partial proofs", [&] {
    if (!dealing_) throw Fault{"not checked: " + dealing_problem_};
    if (!joint_known) throw Fault{"not checked: " + std::string(kJointKeyFile) + " failed"};
    if (aggregate.empty()) throw Fault{"not checked: the aggregate cannot be read"};
    // The dealers' commitments are summed once, and each trustee's verification key then comes
    // from that sum and its index.
    const proof::DealerCommitments joint = joint_commitments(curve_, *dealing_);
    std::size_t present = 0, failing = 0;
    std::string first;
    for (std::size_t k = 1; k <= dealing_->trustees; ++k) {
      const std::string name = trustee_file(k, kPartialSuffix);
      const std::string proof_name = trustee_file(k, kPartialProofSuffix);
      // A trustee may stay away from the decryption. With just one of its two files it counts as
      // present, and the absent one becomes its fault.
      if (!folder_.has(name) && !folder_.has(proof_name)) continue;
      ++present;
      // Caught for each trustee, so one bad partial does not fail the check while enough others
      // hold. With a threshold of 2, if trustee 1 fails and 2 and 3 hold, the check passes with a
      // note on 1.
      try {
        if (!contains(dealing_->qualified, k))
          throw Fault{(folder_.has(name) ? name : proof_name) + ": trustee " + std::to_string(k) +
                      " is not qualified"};
        proof::TrusteePartial partial{
            k, points_in(curve_, name, line_of(folder_.artifact(name, file_size(2 * options + 1))),
                         options, true)};
        const std::size_t scalars = proof::partial_proof_scalars(options);
        const auto proof = scalars_in(
            proof_name, line_of(folder_.artifact(proof_name, file_size(scalars))), scalars);
        const std::string problem = proof::verify_partial_proof_v2(
            curve_, election_, id_, k,
            proof::share_commitment(curve_, joint.a1, joint.commitments, k), aggregate,
            partial.entries, proof);
        if (!problem.empty()) throw Fault{proof_name + " line 1: " + problem};
        held.push_back(std::move(partial));
      } catch (const Fault& fault) {
        if (failing++ == 0) first = fault.message;
      }
    }
    const std::string note = failing == 0 ? ""
                                          : "; " +
                                                plural(failing, "trustee's fails and is left out",
                                                       "trustees' fail and are left out") +
                                                "; first: " + first;
    if (held.size() < dealing_->threshold) {
      throw Fault{std::to_string(held.size()) + " of " +
                  plural(present, "partial decryption", "partial decryptions") +
                  (held.size() == 1 ? " holds" : " hold") + ", fewer than the threshold " +
                  std::to_string(dealing_->threshold) + note};
    }
    return "the partial decryption proofs of " + plural(held.size(), "trustee", "trustees") +
           " hold against their verification keys, " + plural(options, "option", "options") +
           " each" + note;
  }));
  // Taken before the next check is appended, while the last entry is still that of the partial
  // proofs. True means that there is a dealing and that `held` has at least the threshold's number
  // of entries.
  const bool enough = checks.back().holds;

  std::vector<Point> combined;
  checks.push_back(checked("combined partial", [&] {
    const std::string text =
        line_of(folder_.artifact(kCombinedPartialFile, file_size(2 * options + 1)));
    // Filled before any comparison, so the tally can still be checked against this file when the
    // combination differs or cannot be computed.
    combined = points_in(curve_, kCombinedPartialFile, text, options, true);
    if (!enough) throw Fault{"not compared: the partial proofs fail"};
    std::vector<Point> expected;
    const std::string problem =
        proof::combine_partials(curve_, held, dealing_->threshold, expected);
    if (!problem.empty()) throw Fault{"not compared: " + problem};
    std::vector<std::size_t> first;
    // `enough` keeps the index in range. Held partials 2, 3 and 5 with a threshold of 2 name
    // trustees "2 3".
    for (std::size_t i = 0; i < dealing_->threshold; ++i) first.push_back(held[i].index);
    const std::string of =
        "the combination of the partial decryptions of trustees " + indices_text(first);
    if (partial_text(curve_, expected).c_str() != text)
      throw Fault{std::string(kCombinedPartialFile) + " line 1: differs from " + of};
    return "equals " + of;
  }));

  checks.push_back(checked("tally", [&] {
    const std::string text = line_of(folder_.artifact(kTallyFile, tally_file_size(options)));
    if (aggregate.empty()) throw Fault{"not compared: the aggregate cannot be read"};
    if (combined.empty()) throw Fault{"not compared: the combined partial cannot be read"};
    if (!ballots)
      throw Fault{"not compared: the number of ballots is not known (" + ballots_fault + ")"};
    // The combined partial already stands for the whole threshold, so it goes in as the only term
    // of the sum that `compare_tally` takes.
    const std::string all =
        compare_tally(curve_, election_.g, aggregate, {&combined}, *ballots, text);
    return "equals tally of the aggregate and the combined partial: " + all;
  }));
}

}  // namespace ectally::record
