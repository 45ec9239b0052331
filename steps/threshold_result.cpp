// The threshold election's steps after its dealing: open judges the dealing and writes the
// qualified set and its joint key, decrypt makes a trustee's partial decryption with its share
// of the joint secret, and tally combines the first t of them whose proofs hold.
#include <iterator>
#include <string>
#include <vector>

#include "base/secret_file.h"
#include "ectally_safe.h"
#include "election/cores.h"
#include "proof/proof_steps.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"
#include "proof/threshold_combine.h"
#include "record/ballot_box.h"
#include "record/threshold_dealing.h"
#include "steps/threshold_parts.h"
#include "steps/threshold_steps.h"
#include "steps/trustee_secret.h"

namespace ectally::steps::threshold {
namespace {

constexpr std::size_t kLargestText = std::size_t{1} << 30;

std::string number(std::size_t value) { return std::to_string(value); }

std::string name_of(std::size_t trustee, const char* suffix) {
  return trustee_file(static_cast<std::int32_t>(trustee), suffix);
}

record::Dealing dealing_of(const Record& record, const Curve& curve,
                           const proof::Election& election, const ElectionNames& names,
                           const std::vector<std::size_t>* leaving_out = nullptr) {
  try {
    return record::read_dealing(record.reader(), curve, election, names.election_id, leaving_out);
  } catch (const record::DealingError& error) {
    refuse(ECTALLY_E_INVALID, error.what());
  }
}

bool is_qualified(const record::Dealing& dealing, std::size_t trustee) {
  for (const std::size_t q : dealing.qualified)
    if (q == trustee) return true;
  return false;
}

// The dealing as the record's `qualified` file has it; a file that differs is refused.
void require_same_qualified(const Record& record, const record::Dealing& dealing) {
  const std::string written = record.line(record::kQualifiedFile, 8 * kMostTrustees);
  if (written != record::qualified_text(dealing))
    refuse(ECTALLY_E_INVALID, std::string(record::kQualifiedFile) + " line 1: \"" +
                                  written.substr(0, 40) + "\", but the dealing qualifies \"" +
                                  record::qualified_text(dealing) + "\"");
}

// A trustee's partial decryption and its proof against VK_L: "" or what fails.
std::string check_partial(const Curve& curve, const Record& record, const proof::Election& election,
                          const ElectionNames& names, const record::Dealing& dealing,
                          const std::vector<Point>& aggregate, std::size_t trustee,
                          std::vector<Point>& entries) {
  const std::string partial_name = name_of(trustee, record::kPartialSuffix);
  const std::string proof_name = name_of(trustee, record::kPartialProofSuffix);
  const record::ArtifactText partial = record.reader().artifact(partial_name, kLargestText);
  if (!partial.readable()) return partial.problem;
  const record::ArtifactText proof = record.reader().artifact(proof_name, kLargestText);
  if (proof.missing) return proof_name + ": missing";
  if (!proof.readable()) return proof.problem;
  const std::size_t options = static_cast<std::size_t>(names.options);
  std::string problem = read_line_points(curve, partial.line, options, true, entries);
  if (!problem.empty()) return partial_name + " line 1: " + problem;
  std::vector<proof::Scalar> scalars;
  problem = proof::read_scalar_text(proof.line, 2 * options, scalars);
  if (!problem.empty()) return proof_name + " line 1: " + problem;
  problem = proof::verify_partial_proof_v2(curve, election, names.election_id, trustee,
                                           record::verification_key(curve, dealing, trustee),
                                           aggregate, entries, scalars);
  return problem.empty() ? "" : proof_name + " line 1: " + problem;
}

std::vector<Point> aggregate_points(const Curve& curve, const Record& record,
                                    const ElectionNames& names) {
  std::vector<Point> points;
  const std::string problem =
      read_line_points(curve, record.line(record::kAggregateFile, kLargestText),
                       2 * static_cast<std::size_t>(names.options), false, points);
  if (!problem.empty())
    refuse(ECTALLY_E_INVALID, std::string(record::kAggregateFile) + " line 1: " + problem);
  return points;
}

}  // namespace

std::string open(const Record& record, const ElectionNames& names, bool close_dealing) {
  const Sizes sizes = sizes_of(record);
  // A trustee whose round is not done would be qualified without the shares it needs to
  // decrypt: the election waits for it, or the operator closes the round without it.
  // Grouped by the step due, in the order of the rounds, so that a C host's message holds
  // every trustee due.
  Curve curve(Seeding::at_first_draw);
  const proof::Election election = proof_election(names, nullptr);
  // No dealer owes a share to a trustee whose own files do not hold: none was sealed to it.
  const std::vector<std::size_t> nobody;
  std::vector<std::size_t> unfit;
  for (const record::DealingTrustee& member :
       dealing_of(record, curve, election, names, &nobody).members)
    if (!member.files_hold) unfit.push_back(member.index);
  const char* const rounds[] = {"commit", "reveal", "shares", "check-shares", "answer"};
  std::vector<std::string> due(std::size(rounds));
  std::vector<std::size_t> leaving_out;
  for (std::size_t k = 1; k <= sizes.trustees; ++k) {
    const record::RoundOwed round = record::round_owed(record.reader(), sizes.trustees, k, unfit);
    if (round.step.empty()) continue;
    leaving_out.push_back(k);
    for (std::size_t r = 0; r < due.size(); ++r)
      if (round.step == rounds[r]) due[r] += (due[r].empty() ? "" : " ") + number(k);
  }
  if (!close_dealing && !leaving_out.empty()) {
    std::string owed;
    for (std::size_t r = 0; r < due.size(); ++r)
      if (!due[r].empty())
        owed += "trustee " + due[r] + " must run " +
                command((std::string("trustee ") + rounds[r]).c_str(), record,
                        advised(record, "K", "")) +
                "; ";
    refuse(ECTALLY_E_STEP, "the dealing is not over: " + owed + "once the round is over, " +
                               advised(record, "'election open --close-dealing'",
                                       command("election open --close-dealing", record)) +
                               " leaves them out");
  }
  const record::Dealing dealing = dealing_of(record, curve, election, names, &leaving_out);
  // Its record would never verify: the complaint's writer puts its word right first.
  if (!dealing.malformed_complaints.empty())
    refuse(ECTALLY_E_INVALID, dealing.malformed_complaints[0] +
                                  " (a complaint is the one word missing or invalid): the "
                                  "election cannot open; nothing changed");
  // The trustees left out are named once, as such; the faults are the others'.
  std::string faults;
  for (const record::DealingTrustee& member : dealing.members)
    if (!member.fault.empty() && member.fault.rfind(record::kLeftOutFile, 0) != 0)
      faults += "; " + member.fault;
  std::string left_out;
  for (const std::size_t k : leaving_out) left_out += (left_out.empty() ? "" : " ") + number(k);
  if (dealing.qualified.size() < sizes.threshold)
    refuse(ECTALLY_E_STEP,
           plural(dealing.qualified.size(), "trustee is", "trustees are") +
               " qualified, fewer than the threshold " + number(sizes.threshold) +
               ": the election cannot open" +
               (left_out.empty() ? "" : "; left out, their round not done: trustee " + left_out) +
               faults);
  std::string lines;
  for (const std::string& line : dealing.public_lines) lines += line + "\n";
  char* joint = nullptr;
  ectally_error error{};
  if (ectally_combpk(names.params.c_str(), lines.c_str(), &joint, &error) != ECTALLY_OK)
    refuse(error.status, std::string("the qualified trustees' public lines: ") + error.message);
  const std::string joint_text(joint);
  ectally_free(joint);
  if (!record.has(record::kBallotsFile))
    write_atomically(record.folder(), record::kBallotsFile, "", Existing::kRefuse);
  // A `left-out` of an earlier open that was stopped before the joint key would name trustees
  // who have finished their round since: the record would never verify.
  if (left_out.empty())
    record.folder().remove(record::kLeftOutFile);
  else
    record.write(record::kLeftOutFile, left_out, Existing::kReplace);
  record.write(record::kQualifiedFile, record::qualified_text(dealing), Existing::kReplace);
  record.write(record::kJointKeyFile, joint_text, Existing::kRefuse);
  return "the election is open: the joint key of the " +
         plural(dealing.qualified.size(), "qualified trustee", "qualified trustees") + " " +
         record::qualified_text(dealing) + " of " + number(sizes.trustees) + ", any " +
         number(sizes.threshold) + " of whom decrypt" + faults +
         (left_out.empty() ? ""
                           : "; left out, their round of the dealing not done: trustee " +
                                 left_out + " (" + record::kLeftOutFile + ")") +
         "; the ballot box takes ballots";
}

void decrypt(const Record& record, const ElectionNames& names, std::int32_t trustee,
             const std::string& secret_file) {
  const auto l = static_cast<std::size_t>(trustee);
  Curve curve;
  const std::string& joint = record.joint_key();
  const proof::Election election = proof_election(names, joint.c_str());
  const record::Dealing dealing = dealing_of(record, curve, election, names);
  require_same_qualified(record, dealing);
  if (!is_qualified(dealing, l))
    refuse(ECTALLY_E_ARGUMENT, "trustee " + number(l) + " is not qualified (qualified: " +
                                   record::qualified_text(dealing) + "): it cannot decrypt");
  const std::string partial_name = name_of(l, record::kPartialSuffix);
  if (record.has(partial_name))
    refuse(ECTALLY_E_STEP, "trustee " + number(l) + " has decrypted already (" + partial_name +
                               " is there); nothing changed");
  TrusteeSecret secret = secret_of(secret_file, l, sizes_of(record).threshold);
  proof::Scalar x;
  if (secret.decrypting) {
    x = secret.decryption;
  } else {
    if (!secret.checked)
      refuse(ECTALLY_E_STEP, secret_file + ": the shares were never checked: trustee " + number(l) +
                                 " missed 'check-shares' and cannot decrypt");
    // x'_L: a share published in answer to L's complaint stands in place of the one L could
    // not use.
    std::vector<PublishedShare> published;
    for (const std::size_t k : dealing.qualified) {
      const std::string answer = name_of(k, record::kRevealToSuffix) + number(l);
      if (k == l || !record.has(answer)) continue;
      std::vector<proof::Scalar> share;
      const std::string problem = proof::read_scalar_text(record.line(answer), 1, share);
      if (!problem.empty()) refuse(ECTALLY_E_INVALID, answer + " line 1: " + problem);
      published.push_back({k, share[0]});
    }
    x = decryption_share(secret, dealing.qualified, published, secret_file);
  }
  const Point key = record::verification_key(curve, dealing, l);
  Point product;
  proof::multiply_secret(curve, product, election.g, x);
  if (!curve.equal(product, key))
    refuse(ECTALLY_E_ARGUMENT, secret_file + ": its shares do not make trustee " + number(l) +
                                   "'s share of the joint secret; nothing changed");
  const std::vector<Point> aggregate = aggregate_points(curve, record, names);
  proof::ProvedText proved;
  {
    const SecretScalar wide = proof::scalar_to_secret(x);
    proved = proof::dec_with_proof_v2(curve, election, names.election_id, l, wide, aggregate);
  }
  // From here on the trustee needs x'_L alone: the polynomial and the shares go, before the
  // partial decryption is published. Once it is, a run again is refused before it reads the
  // secret file, so a run killed between the two would leave the polynomial there for good;
  // the other way round, a run again finds x'_L and publishes the partial decryption.
  TrusteeSecret kept;
  kept.trustee = l;
  kept.x1 = secret.x1;
  kept.decrypting = true;
  kept.decryption = x;
  replace_secret_file(secret_file, secret_text(kept));
  record.write(name_of(l, record::kPartialProofSuffix), {proved.proof.data(), proved.proof.size()},
               Existing::kReplace);
  record.write(partial_name, {proved.artifact.data(), proved.artifact.size()}, Existing::kRefuse);
}

std::string tally(const Record& record, const ElectionNames& names) {
  const Sizes sizes = sizes_of(record);
  Curve curve(Seeding::at_first_draw);
  const std::string& joint = record.joint_key();
  const proof::Election election = proof_election(names, joint.c_str());
  const record::Dealing dealing = dealing_of(record, curve, election, names);
  require_same_qualified(record, dealing);
  const std::vector<Point> aggregate = aggregate_points(curve, record, names);
  std::vector<proof::TrusteePartial> partials;
  std::string refused;
  for (const std::size_t l : dealing.qualified) {
    if (partials.size() == sizes.threshold) break;
    if (!record.has(name_of(l, record::kPartialSuffix))) continue;
    proof::TrusteePartial partial;
    partial.index = l;
    const std::string problem =
        check_partial(curve, record, election, names, dealing, aggregate, l, partial.entries);
    if (!problem.empty()) {
      refused += "; trustee " + number(l) + "'s is refused: " + problem;
      continue;
    }
    partials.push_back(std::move(partial));
  }
  std::vector<Point> combined;
  const std::string problem = proof::combine_partials(curve, partials, sizes.threshold, combined);
  if (!problem.empty())
    refuse(ECTALLY_E_STEP, problem + " (partial decryptions whose proofs hold)" + refused +
                               ": another qualified trustee must decrypt first");
  const Text combined_text = partial_text(curve, combined);
  const std::string combined_line(combined_text.data(), combined_text.size());
  const std::size_t ballots = static_cast<std::size_t>(record::count_ballot_lines(record.folder()));
  char* counts = nullptr;
  ectally_error error{};
  // No count exceeds the number of ballots.
  const ectally_status status = ectally_tally_bounded(
      names.params.c_str(), record.line(record::kAggregateFile, kLargestText).c_str(),
      (combined_line + "\n").c_str(), names.options, ballots + 1, &counts, &error);
  if (status != ECTALLY_OK) {
    ectally_free(counts);
    refuse(status, error.message);
  }
  const std::string counts_text(counts);
  ectally_free(counts);
  record.write(record::kCombinedPartialFile, combined_line, Existing::kReplace);
  record.write(record::kTallyFile, counts_text, Existing::kRefuse);
  return counts_text;
}

}  // namespace ectally::steps::threshold
