/*
 * Carries a threshold election through its dealing, one round to a function, and reports how far
 * the record has come. A round opens the record for writing, passes dealing_step, and then reads
 * the trustee's secret file, except commit, which creates it. Progress is kept as the presence of
 * files: a round looks for its own output to learn whether it has run, and for the other trustees'
 * files to learn whether it may run. The order is commit, reveal, shares, check_shares, and answer
 * where there are complaints. The secret file carries the polynomial from commit to the later
 * rounds, and check_shares adds the received shares to it.
 */
#include "steps/threshold_steps.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/secret_file.h"
#include "group/point_codec.h"
#include "group/radix64.h"
#include "group/secret_scalar.h"
#include "proof/proof_steps.h"
#include "proof/proofs_v2.h"
#include "proof/threshold_share.h"
#include "record/ballot_box.h"
#include "record/threshold_dealing.h"
#include "steps/election_steps.h"
#include "steps/threshold_parts.h"
#include "steps/trustee_secret.h"

namespace ectally::steps::threshold {
namespace {

constexpr std::size_t kLargestSealedShare = 256;

std::string number(std::size_t value) { return std::to_string(value); }

std::string name_of(std::size_t trustee, const char* suffix) {
  return trustee_file(static_cast<std::int32_t>(trustee), suffix);
}

// The first number is the trustee that writes the file, the second the one it concerns. A share
// from 2 to 5 is pair_file(2, kShareForSuffix, 5), but 5's complaint about it is pair_file(5,
// kComplaintOfSuffix, 2), so the order turns round between the two.
std::string pair_file(std::size_t first, const char* middle, std::size_t second) {
  return name_of(first, middle) + number(second);
}

// The record of a threshold election, its trustee a member of it, and the dealing not over.
struct Dealt {
  ElectionNames names;
  Sizes sizes;
};

// The common gate of the rounds. Only the upper bound of `trustee` is tested here and a zero would
// pass, so the callers run require_trustee first. `step` is used only in the wording of the last
// refusal.
Dealt dealing_step(const Record& record, std::int32_t trustee, const char* step) {
  Dealt dealt;
  dealt.names = record.election();
  if (!is_threshold(record))
    refuse(ECTALLY_E_STEP, record.path() +
                               ": not an election of any t of n trustees (no threshold file); "
                               "its trustees run " +
                               step_name(record, "trustee keygen"));
  dealt.sizes = sizes_of(record);
  if (static_cast<std::size_t>(trustee) > dealt.sizes.trustees)
    refuse(ECTALLY_E_ARGUMENT, "trustee " + number(static_cast<std::size_t>(trustee)) +
                                   ": this election has trustees 1 to " +
                                   number(dealt.sizes.trustees));
  // The joint key is the last file that election open writes, so an open stopped before it does
  // not end the dealing.
  if (record.has(record::kJointKeyFile))
    refuse(ECTALLY_E_STEP,
           std::string("the election is open (" + std::string(record::kJointKeyFile) +
                       " is there): the dealing is "
                       "over and no trustee can ") +
               step + " any more; nothing changed");
  return dealt;
}

// Refused unless every trustee has written the file of `suffix`, naming the first who has not.
void require_everyone(const Record& record, const Sizes& sizes, const char* suffix,
                      const char* step, const char* before) {
  for (std::size_t k = 1; k <= sizes.trustees; ++k)
    if (!record.has(name_of(k, suffix)))
      refuse(ECTALLY_E_STEP,
             "trustee " + number(k) + " has not done '" + step + "' yet (" + name_of(k, suffix) +
                 " is missing): every trustee does it " + before + ": run " +
                 command((std::string("trustee ") + step).c_str(), record, number(k)));
}

}  // namespace

bool is_threshold(const Record& record) { return record.has(record::kThresholdFile); }

Sizes sizes_of(const Record& record) {
  const ElectionNames& election = record.election();
  if (!election.trustees || !election.threshold)
    refuse(ECTALLY_E_INVALID,
           std::string(record::kThresholdFile) + ": not an election of any t of n trustees");
  // get() may itself raise a Refusal; it is raised again with the same status and message.
  try {
    return {election.trustees->get(), election.threshold->get()};
  } catch (Refusal& refusal) {
    refuse(refusal.verdict.status, std::move(refusal.verdict.message));
  }
}

void new_election(const Context& context, const std::string& folder, std::int32_t options,
                  std::int32_t trustees, std::int32_t threshold, const std::string& label) {
  // The trustee count is checked first because the threshold is then measured against it: 1 <=
  // threshold <= trustees <= kMostTrustees. One trustee with threshold 1 is allowed.
  if (trustees < 1 || trustees > kMostTrustees)
    refuse(ECTALLY_E_ARGUMENT, "trustee count " + std::to_string(trustees) +
                                   ": must be from 1 to " + std::to_string(kMostTrustees));
  if (threshold < 1 || threshold > trustees)
    refuse(ECTALLY_E_ARGUMENT, "threshold " + std::to_string(threshold) +
                                   ": must be from 1 to the trustee count, " +
                                   std::to_string(trustees));
  // These two files are what sets the election apart: is_threshold looks for the threshold file,
  // and sizes_of needs both values.
  steps::new_election_with(context, folder, options, label,
                           {{record::kTrusteeCountFile, std::to_string(trustees)},
                            {record::kThresholdFile, std::to_string(threshold)}});
}

// Draws the trustee's key and polynomial, keeps them with their proofs in a new secret file, and
// publishes only a hash. The public line and the commitments stay in the secret file until reveal.
void commit(const Context& context, const std::string& folder, std::int32_t trustee,
            const std::string& secret_file) {
  require_trustee(trustee);
  Record record(context, folder, Record::Access::kWrite);
  const Dealt dealt = dealing_step(record, trustee, "commit");
  const auto k = static_cast<std::size_t>(trustee);
  const std::string hash_name = name_of(k, record::kCommitmentHashSuffix);
  if (record.has(hash_name))
    refuse(ECTALLY_E_STEP, "trustee " + number(k) + " has committed already (" + hash_name +
                               " is there); nothing changed");
  require_outside(record, secret_file);
  Curve curve;
  const proof::Election election = proof_election(dealt.names, nullptr);
  const std::string& id = dealt.names.election_id;
  proof::ProvedText key = proof::keygen_with_proof_v2(curve, election, id, k);
  // The artifact holds the public line, a line feed and then x1, so it is cut at the first line
  // feed.
  const std::size_t line_feed = key.artifact.find('\n');
  TrusteeSecret secret;
  secret.trustee = k;
  secret.x1 = key.artifact.substr(line_feed + 1);
  secret.public_line = key.artifact.substr(0, line_feed).c_str();
  secret.key_proof = key.proof.c_str();
  {
    SecretScalar x1;
    read_radix64({secret.x1.data(), secret.x1.size()}, x1);
    const proof::Polynomial polynomial = proof::draw_polynomial(curve, x1, dealt.sizes.threshold);
    proof::Commitments commitments = proof::commit_polynomial(curve, election, id, k, polynomial);
    Text points;
    append_points(points, curve, commitments.points);
    secret.dealing = true;
    secret.coefficients.reserve(dealt.sizes.threshold);
    // Starts at 1 because coefficient 0 is x1, which the secret file keeps in its own field. A
    // threshold of 3 stores coefficients 1 and 2, and a threshold of 1 stores none; polynomial_of
    // counts on this.
    for (std::size_t j = 1; j < polynomial.coefficients().size(); ++j)
      secret.coefficients.push_back(polynomial.coefficients()[j]);
    secret.commitments = points.c_str();
    secret.commitment_proofs = commitments.proof.c_str();
  }
  // The hash covers exactly the two texts that reveal hashes again from the secret file, so both
  // must be stored just as they are hashed here.
  const std::string hash = proof::commitment_hash(secret.public_line, secret.commitments);
  // The secret first, never over an existing file: a trustee whose secret could not be kept
  // publishes nothing.
  write_new_secret_file(secret_file, secret_text(secret));
  // A secret whose hash is not in the record was never committed to: it goes, so that the
  // commit can be run again with the same file name.
  try {
    record.write(hash_name, hash, Existing::kRefuse);
  } catch (...) {
    // This can only delete the file made a moment ago, because write_new_secret_file refuses one
    // that already existed.
    remove_secret_file(secret_file);
    throw;
  }
}

// Publishes the key and commitments that commit had only hashed. Nothing is drawn anew: the texts
// come from the secret file as commit stored them.
void reveal(const Context& context, const std::string& folder, std::int32_t trustee,
            const std::string& secret_file) {
  require_trustee(trustee);
  Record record(context, folder, Record::Access::kWrite);
  const Dealt dealt = dealing_step(record, trustee, "reveal");
  const auto k = static_cast<std::size_t>(trustee);
  const std::string public_name = name_of(k, record::kPublicSuffix);
  if (record.has(public_name))
    refuse(ECTALLY_E_STEP, "trustee " + number(k) + " has revealed already (" + public_name +
                               " is there); nothing changed");
  // Waiting for the last hash keeps a trustee from choosing its key after seeing another's.
  require_everyone(record, dealt.sizes, record::kCommitmentHashSuffix, "commit",
                   "before any trustee reveals");
  require_outside(record, secret_file);
  const TrusteeSecret secret = secret_of(secret_file, k, dealt.sizes.threshold);
  if (!secret.dealing)
    refuse(ECTALLY_E_STEP, secret_file + ": holds no dealing to reveal; nothing changed");
  const std::string hash_name = name_of(k, record::kCommitmentHashSuffix);
  // Compared before anything is written, so that a secret file from another commit leaves the
  // record as it was.
  if (proof::commitment_hash(secret.public_line, secret.commitments) != record.line(hash_name, 80))
    refuse(ECTALLY_E_ARGUMENT, secret_file + ": its public line and commitments do not match " +
                                   hash_name +
                                   " (the secret file of another commit?); nothing "
                                   "changed");
  // The proofs and commitments may be replaced, since a run stopped halfway leaves some of them
  // behind. The public line goes last and is never replaced: its presence tells this and the later
  // rounds that the trustee has revealed.
  record.write(name_of(k, record::kKeyProofSuffix), secret.key_proof, Existing::kReplace);
  // With threshold 1 the polynomial is the constant x1 alone, so there are no further coefficients
  // to commit to and these two files are not written.
  if (dealt.sizes.threshold > 1) {
    record.write(name_of(k, record::kCommitmentsSuffix), secret.commitments, Existing::kReplace);
    record.write(name_of(k, record::kCommitmentProofsSuffix), secret.commitment_proofs,
                 Existing::kReplace);
  }
  record.write(public_name, secret.public_line, Existing::kRefuse);
}

// Seals one share to each other trustee. It can be run again after a stop, because it takes up
// only the receivers whose file is not there yet.
std::string shares(const Context& context, const std::string& folder, std::int32_t trustee,
                   const std::string& secret_file) {
  require_trustee(trustee);
  Record record(context, folder, Record::Access::kWrite);
  const Dealt dealt = dealing_step(record, trustee, "send shares");
  const auto k = static_cast<std::size_t>(trustee);
  require_everyone(record, dealt.sizes, record::kPublicSuffix, "reveal",
                   "before any shares are sent");
  std::vector<std::size_t> receivers;
  // With 4 trustees, where trustee 2 has already sent to 1, the receivers are 3 and 4.
  for (std::size_t l = 1; l <= dealt.sizes.trustees; ++l)
    if (l != k && !record.has(pair_file(k, record::kShareForSuffix, l))) receivers.push_back(l);
  // A sole trustee has no receivers from the start, so it is not refused but reports 0 shares.
  if (receivers.empty() && dealt.sizes.trustees > 1)
    refuse(ECTALLY_E_STEP, "trustee " + number(k) + " has sent its shares already (" +
                               name_of(k, record::kShareForSuffix) + "L" +
                               " is there for every other trustee L); nothing changed");
  require_outside(record, secret_file);
  const TrusteeSecret secret = secret_of(secret_file, k, dealt.sizes.threshold);
  const proof::Polynomial polynomial = polynomial_of(secret, dealt.sizes.threshold, secret_file);
  Curve curve;
  const proof::Election election = proof_election(dealt.names, nullptr);
  std::size_t sent = 0;
  std::string skipped;
  for (const std::size_t l : receivers) {
    const record::DealerFiles receiver = record::read_dealer(
        record.reader(), curve, election, dealt.names.election_id, dealt.sizes.threshold, l);
    if (!receiver.fault.empty()) {
      // Files that do not hold disqualify their trustee: no share goes to a key not proved.
      skipped += (skipped.empty() ? "" : ", ") + number(l) + " (" + receiver.fault + ")";
      continue;
    }
    // The share is the polynomial's value at the receiver's own number. Trustees count from 1,
    // which keeps the value at 0, x1 itself, from being handed out as a share.
    const proof::Scalar share = proof::evaluate_share(polynomial, l);
    const Text sealed = proof::seal_share(curve, election, dealt.names.election_id, k, l,
                                          receiver.dealer.a1, share);
    // Written as soon as it is sealed. A skipped receiver gets no file, so a later run judges that
    // receiver's files again.
    record.write(pair_file(k, record::kShareForSuffix, l), {sealed.data(), sealed.size()},
                 Existing::kRefuse);
    ++sent;
  }
  std::string done = "trustee " + number(k) + ": " + plural(sent, "share", "shares") + " sealed";
  if (!skipped.empty()) done += "; none to trustee " + skipped + ", whose files do not hold";
  return done;
}

// Opens the shares sealed to this trustee, keeps those that hold in its secret file and writes a
// complaint for each of the others. With `complain_missing` false it refuses while a share is
// still absent, before it writes a complaint.
std::string check_shares(const Context& context, const std::string& folder, std::int32_t trustee,
                         const std::string& secret_file, bool complain_missing) {
  require_trustee(trustee);
  Record record(context, folder, Record::Access::kWrite);
  const Dealt dealt = dealing_step(record, trustee, "check shares");
  const auto l = static_cast<std::size_t>(trustee);
  require_everyone(record, dealt.sizes, record::kPublicSuffix, "reveal",
                   "before shares are checked");
  require_outside(record, secret_file);
  TrusteeSecret secret = secret_of(secret_file, l, dealt.sizes.threshold);
  const std::string marker = record::trustee_file(l, record::kSharesCheckedSuffix);
  // A run stopped between replacing the secret file and writing the mark ends up here as well, and
  // needs only the mark.
  if (secret.checked && !record.has(marker)) {
    // Checked before the record kept the mark: the mark alone is written now.
    record.write(marker, record::kSharesCheckedText, Existing::kRefuse);
    return "trustee " + number(l) + ": its shares were checked already (" + secret_file +
           " holds them); " + marker + " now says so";
  }
  if (secret.checked)
    refuse(ECTALLY_E_STEP, "trustee " + number(l) + " has checked its shares already (" +
                               secret_file + " holds them); nothing changed");
  // A complaint of a missing share is answered by the share in clear: complaining before a
  // dealer had its turn would publish a share that was on its way sealed.
  if (!complain_missing) {
    std::string unsent;
    for (std::size_t k = 1; k <= dealt.sizes.trustees; ++k)
      if (k != l && !record.has(pair_file(k, record::kShareForSuffix, l)))
        unsent += (unsent.empty() ? "" : ", ") + pair_file(k, record::kShareForSuffix, l);
    if (!unsent.empty())
      refuse(ECTALLY_E_STEP,
             "trustee " + number(l) + " waits for its shares; once the share round is over, " +
                 advised(record, "--complain-missing", "complain_missing 1") +
                 " complains of the missing ones; nothing changed; missing: " + unsent);
  }
  const std::size_t t = dealt.sizes.threshold;
  const proof::Polynomial polynomial = polynomial_of(secret, t, secret_file);
  Curve curve;
  const proof::Election election = proof_election(dealt.names, nullptr);
  SecretScalar x1;
  read_radix64({secret.x1.data(), secret.x1.size()}, x1);
  // The list is rebuilt from nothing, so that it holds one entry for each dealer whose share
  // passes in this run.
  secret.shares.clear();
  std::string missing, invalid, faults;
  for (std::size_t k = 1; k <= dealt.sizes.trustees; ++k) {
    if (k == l) {
      // No sealed file exists for a trustee's own share, so it is computed from the polynomial. It
      // counts in the summary: with 3 trustees and no complaint, 3 shares hold.
      secret.shares.emplace_back(l, proof::evaluate_share(polynomial, l));
      continue;
    }
    const std::string complaint = pair_file(l, record::kComplaintOfSuffix, k);
    const std::string sealed_name = pair_file(k, record::kShareForSuffix, l);
    if (!record.has(sealed_name)) {
      // Replacing is allowed because a run stopped before the secret file was updated may have
      // written the same complaint.
      record.write(complaint, "missing", Existing::kReplace);
      missing += (missing.empty() ? "" : ", ") + number(k);
      continue;
    }
    // The dealer's files as election open judges them, whatever complaints it still owes
    // answers to: a dealer they disqualify is complained of, and the summary says why.
    const record::DealerFiles dealer =
        record::read_dealer(record.reader(), curve, election, dealt.names.election_id, t, k);
    if (!dealer.fault.empty()) faults += "; " + dealer.fault;
    record::ArtifactText sealed = record.reader().artifact(sealed_name, kLargestSealedShare);
    proof::Scalar share;
    // The order of these tests matters. A share is opened only if its file was readable and the
    // dealer's files hold, and it is compared with the dealer's commitments only once open_share
    // has filled `share`.
    const bool holds =
        sealed.readable() && dealer.fault.empty() &&
        proof::open_share(curve, dealt.names.election_id, k, l, x1, sealed.line, share).empty() &&
        proof::share_matches(curve, election, dealer.dealer.a1, dealer.dealer.commitments, l,
                             share);
    if (!holds) {
      record.write(complaint, "invalid", Existing::kReplace);
      invalid += (invalid.empty() ? "" : ", ") + number(k);
      continue;
    }
    // A dealer complained of leaves a gap in this list. When decrypting, decryption_share fills it
    // from the published answer, or refuses if a qualified dealer has neither.
    secret.shares.emplace_back(k, share);
  }
  secret.checked = true;
  // The complaints are in the record before the secret file says `checked`. A run stopped earlier
  // leaves the shares unchecked, and the whole round can be run again.
  replace_secret_file(secret_file, secret_text(secret));
  // Last: the mark tells election open and status that this trustee holds its shares.
  record.write(marker, record::kSharesCheckedText, Existing::kReplace);
  std::string done = "trustee " + number(l) + ": " +
                     plural(secret.shares.size(), "share holds", "shares hold") + ", kept in " +
                     secret_file;
  if (!missing.empty()) done += "; complaint of a missing share against trustee " + missing;
  if (!invalid.empty()) done += "; complaint of a share that fails against trustee " + invalid;
  return done + faults;
}

// Publishes, in clear, the share of each trustee whose complaint against this one is still open.
std::string answer(const Context& context, const std::string& folder, std::int32_t trustee,
                   const std::string& secret_file) {
  require_trustee(trustee);
  Record record(context, folder, Record::Access::kWrite);
  const Dealt dealt = dealing_step(record, trustee, "answer");
  const auto k = static_cast<std::size_t>(trustee);
  std::vector<std::size_t> complaints;
  // A complaint waits as long as its file is there without an answer file beside it. Its text is
  // not read, so "missing" and "invalid" are answered alike.
  for (std::size_t l = 1; l <= dealt.sizes.trustees; ++l)
    if (l != k && record.has(pair_file(l, record::kComplaintOfSuffix, k)) &&
        !record.has(pair_file(k, record::kRevealToSuffix, l)))
      complaints.push_back(l);
  // Having nothing to answer is a normal outcome, not a refusal, and it is settled before the
  // secret file is needed.
  if (complaints.empty())
    return "trustee " + number(k) + ": no complaint against it is waiting for an answer";
  require_outside(record, secret_file);
  const TrusteeSecret secret = secret_of(secret_file, k, dealt.sizes.threshold);
  const proof::Polynomial polynomial = polynomial_of(secret, dealt.sizes.threshold, secret_file);
  std::string answered;
  for (const std::size_t l : complaints) {
    // The share is published: it is no longer a secret.
    Text share;
    proof::append_published(share, proof::evaluate_share(polynomial, l));
    // Each answer is written on its own, so a run that stops midway leaves only the remaining
    // complaints for the next.
    record.write(pair_file(k, record::kRevealToSuffix, l), {share.data(), share.size()},
                 Existing::kRefuse);
    answered += (answered.empty() ? "" : ", ") + number(l);
  }
  return "trustee " + number(k) + ": the share of trustee " + answered +
         " published in answer to its complaint";
}

// Builds the whole report from the record alone, mostly from which files exist. It needs no secret
// file and writes nothing.
std::string status(const Record& record, const ElectionNames& election) {
  (void)election;
  const Sizes sizes = sizes_of(record);
  const std::size_t n = sizes.trustees;
  std::size_t committed = 0, revealed = 0, dealt = 0, complaints = 0, unanswered = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    if (record.has(name_of(k, record::kCommitmentHashSuffix))) ++committed;
    if (record.has(name_of(k, record::kPublicSuffix))) ++revealed;
    // Starts true, so a sole trustee, who owes nobody a share, counts as having sent them.
    bool all_sent = true;
    for (std::size_t l = 1; l <= n; ++l) {
      if (l == k) continue;
      all_sent = all_sent && record.has(pair_file(k, record::kShareForSuffix, l));
      // Here k is the dealer complained of and l the complainer, so the complaint's name begins
      // with l and the answer's with k.
      if (!record.has(pair_file(l, record::kComplaintOfSuffix, k))) continue;
      ++complaints;
      if (!record.has(pair_file(k, record::kRevealToSuffix, l))) ++unanswered;
    }
    if (all_sent) ++dealt;
  }
  std::string out =
      "trustees: " + number(n) + ", any " + number(sizes.threshold) + " of them decrypt\n";
  out += "dealing: " + number(committed) + " of " + number(n) + " committed, " + number(revealed) +
         " revealed, " + number(dealt) + " sent their shares; " +
         plural(complaints, "complaint", "complaints") + ", " + number(unanswered) +
         " unanswered\n";
  const bool open = record.has(record::kJointKeyFile);
  // The next step is the earliest round anyone owes, by its first trustee.
  const std::vector<std::string> rounds = {"commit", "reveal", "shares", "check-shares", "answer"};
  std::string checked, unchecked, owing, due_step;
  std::size_t due_trustee = 0, due_round = rounds.size();
  for (std::size_t k = 1; k <= n; ++k) {
    std::string& list =
        record.has(record::trustee_file(k, record::kSharesCheckedSuffix)) ? checked : unchecked;
    list += (list.empty() ? "" : " ") + number(k);
    const record::RoundOwed round = record::round_owed(record.reader(), n, k);
    if (round.step.empty()) continue;
    owing += (owing.empty() ? "" : ", ") + number(k) + " '" + round.step + "'";
    // The position in `rounds` gives a step its rank. A step not in the list gets rounds.size(),
    // which is never below due_round, so it is shown as owed but not chosen as next.
    const auto at = static_cast<std::size_t>(std::find(rounds.begin(), rounds.end(), round.step) -
                                             rounds.begin());
    // Strictly less, so that the lowest-numbered trustee wins within a round. If 1 owes shares (2)
    // while 3 and 4 owe reveal (1), trustee 3 is named.
    if (at < due_round) {
      due_round = at;
      due_trustee = k;
      due_step = round.step;
    }
  }
  // A record opened before check-shares marked itself done has no mark at all.
  if (!open || !checked.empty())
    out += "shares checked: " + (checked.empty() ? std::string("none") : "trustee " + checked) +
           "; not yet: " + (unchecked.empty() ? std::string("none") : "trustee " + unchecked) +
           "\n";
  if (!open)
    out += "round of the dealing: " +
           (owing.empty()
                ? std::string("done")
                : "due from trustee " + owing + "; once the round is over, " +
                      command("election open --close-dealing", record) + " opens without them") +
           "\n";
  if (open && record.has(record::kLeftOutFile))
    out += "left out, their round not done: trustee " +
           record.line(record::kLeftOutFile, 5 * kMostTrustees + 2) + "\n";
  // Once counted, no secret is needed any more.
  if (!record.has(record::kTallyFile))
    out += "lost secret: " + lost_secret_meaning(sizes.threshold) + "\n";
  const bool closed = record.has(record::kAggregateFile);
  std::vector<std::size_t> qualified;
  if (open) {
    const std::string line = record.line(record::kQualifiedFile, 8 * kMostTrustees);
    out += std::string(record::kQualifiedFile) + ": " + line + "\n";
    // Splits the line at single spaces. For "1 3 12", `at` goes 0, 2, 4 and then 7, past the end;
    // min() turns the failed search after the last number into the line's length.
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t space = std::min(line.find(' ', at), line.size());
      qualified.push_back(std::stoul(line.substr(at, space - at)));
      at = space + 1;
    }
  }
  std::size_t ballots = 0;
  // Election open creates the ballots file before the joint key, so there is a file to count once
  // `open` is true.
  if (open) ballots = static_cast<std::size_t>(record::count_ballot_lines(record.folder()));
  out += joint_key_line(record, "any " + number(sizes.threshold) + " qualified trustees decrypt");
  out += std::string(record::kBallotsFile) + ": " + number(ballots) +
         (closed ? ", the box is closed" : "") + "\n";
  std::size_t decrypted = 0, first_undecrypted = 0;
  // Only the presence of a partial decryption is counted here; its proof is checked by tally,
  // which can therefore still ask for another trustee. Zero can stand for "none left" in
  // first_undecrypted because trustees start at 1.
  for (const std::size_t l : qualified) {
    if (record.has(name_of(l, record::kPartialSuffix)))
      ++decrypted;
    else if (first_undecrypted == 0)
      first_undecrypted = l;
  }
  if (closed)
    out +=
        "partial decryptions: " + number(decrypted) + ", " + number(sizes.threshold) + " needed\n";
  const bool counted = record.has(record::kTallyFile);
  if (counted)
    out += std::string(record::kTallyFile) + ": " + record.line(record::kTallyFile, 1 << 24) + "\n";
  const auto run = [&](const char* words, std::size_t trustee) {
    return command(words, record, number(trustee));
  };
  std::string next;
  // The cases follow the life of the election, and each relies on the earlier ones having failed.
  // With threshold 3, qualified trustees 1, 2 and 4 and a partial decryption from 1 only, a closed
  // election names trustee 2 to decrypt next.
  if (!open && due_trustee != 0)
    next = run(("trustee " + due_step).c_str(), due_trustee) +
           (due_step == "check-shares"
                ? " (with " + advised(record, "--complain-missing", "complain_missing 1") +
                      " once the share round is over)"
                : "");
  else if (!open)
    next = command("election open", record);
  else if (!closed)
    next = command("vote", record) + " and " + command("ballot-box add", record) + ", then " +
           command("election close", record);
  else if (decrypted < sizes.threshold && first_undecrypted != 0)
    next = run("trustee decrypt", first_undecrypted);
  else if (decrypted < sizes.threshold)
    next = "nothing can be done: fewer than " + number(sizes.threshold) +
           " qualified trustees are left to decrypt";
  else if (!counted)
    next = command("election tally", record);
  else
    next = "nothing: the record is complete; check it with " + command("verify", record);
  return out + "next: " + next + "\n";
}

}  // namespace ectally::steps::threshold
