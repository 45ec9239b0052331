// The checks of the decryption: every partial decryption proof and the tally of the aggregate
// with the partial decryptions; a t-of-n record's, with their combination, are in
// record_threshold.cpp.

#include <optional>

#include "record/check_reading.h"
#include "record/layout.h"
#include "record/record_checks.h"
#include "record/threshold_dealing.h"

namespace ectally::record {

namespace {

// Keeps each trustee's fault beside the trustee instead of throwing, so one bad file does not hide
// the others and both checks below can quote it. An empty `partial` afterwards means the file did
// not read.
void read_partials(RecordReading& reading) {
  const std::size_t options = reading.texts.option_count;
  for (std::size_t t = 0; t < reading.trustees.size(); ++t) {
    Trustee& trustee = reading.trustees[t];
    const std::string name = trustee_file(t + 1, kPartialSuffix);
    try {
      trustee.partial = points_in(
          reading.curve, name, line_of(reading.folder.artifact(name, file_size(2 * options + 1))),
          options, true);
    } catch (const Fault& fault) {
      trustee.partial_problem = fault.message;
    }
  }
}

}  // namespace

// Needs the aggregate from check_aggregate and the public lines from check_key_proofs, so it runs
// after both.
void check_partial_proofs(RecordReading& reading, Checks& checks) {
  // Outside the checked body, so the partial decryptions are loaded for check_tally even when this
  // check stops at its first precondition.
  read_partials(reading);
  const std::size_t options = reading.texts.option_count;
  const std::vector<Trustee>& trustees = reading.trustees;
  checks.push_back(checked("partial proofs", [&] {
    if (!reading.joint_known) throw Fault{"not checked: " + std::string(kJointKeyFile) + " failed"};
    if (reading.aggregate.empty()) throw Fault{"not checked: the aggregate cannot be read"};
    if (trustees.empty()) throw Fault{"not checked: " + no_trustee()};
    // A trustee's fault does not end the loop: with trustees 2 and 3 of 5 failing, the report
    // counts two and quotes trustee 2's.
    each_trustee(trustees.size(), [&](std::size_t t) {
      const Trustee& trustee = trustees[t];
      if (trustee.partial.empty()) throw Fault{trustee.partial_problem};
      const std::string name = trustee_file(t + 1, kPartialProofSuffix);
      const std::size_t scalars = proof::partial_proof_scalars(options);
      const auto proof =
          scalars_in(name, line_of(reading.folder.artifact(name, file_size(scalars))), scalars);
      // `line` is empty when the public line did not parse, so this test must come before
      // `line[0]`, the trustee's A1, is taken below.
      if (trustee.line.empty()) throw Fault{"not checked: " + no_public_line(trustee, t)};
      const std::string problem = reading.version->partial_proof(
          reading.curve, reading.election, reading.texts.election_id, t + 1, trustee.line[0],
          reading.aggregate, trustee.partial, proof);
      if (!problem.empty()) throw Fault{name + " line 1: " + problem};
    });
    return "the partial decryption proofs of " + plural(trustees.size(), "trustee", "trustees") +
           " hold, " + plural(options, "option", "options") + " each";
  }));
}

// Relies on check_partial_proofs having filled each trustee's `partial` or `partial_problem`; run
// before it, every trustee would look unreadable.
void check_tally(RecordReading& reading, Checks& checks) {
  const std::size_t options = reading.texts.option_count;
  const std::vector<Trustee>& trustees = reading.trustees;
  checks.push_back(checked("tally", [&] {
    const std::string text = line_of(reading.folder.artifact(kTallyFile, tally_file_size(options)));
    if (reading.aggregate.empty()) throw Fault{"not compared: the aggregate cannot be read"};
    if (trustees.empty()) throw Fault{"not compared: " + no_trustee()};
    // One missing partial decryption is enough to stop: an n-of-n tally needs all of them.
    for (const Trustee& trustee : trustees)
      if (trustee.partial.empty()) throw Fault{"not compared: " + trustee.partial_problem};
    // No count exceeds the number of ballots, so that bounds the search.
    if (!reading.ballots)
      throw Fault{"not compared: the number of ballots is not known (" + reading.ballots_fault +
                  ")"};
    // Pointers spare copying a vector of points per trustee; they stay valid because
    // `reading.trustees` does not change during the call.
    std::vector<const std::vector<Point>*> partials;
    for (const Trustee& trustee : trustees) partials.push_back(&trustee.partial);
    const std::string all = compare_tally(reading.curve, reading.election.g, reading.aggregate,
                                          partials, reading.ballots->ballots, text);
    return "equals tally of the aggregate and the " +
           plural(trustees.size(), "partial decryption", "partial decryptions") + ": " + all;
  }));
}

// `threshold` is filled by check_dealing, which must have run, as the optional is dereferenced
// without a test. An unknown ballot count is passed as nullopt together with the reason, so that
// it is not mistaken for a count of zero.
void check_threshold_decryption(RecordReading& reading, Checks& checks) {
  reading.threshold->check_decryption(
      reading.aggregate, reading.joint_known,
      reading.ballots ? std::optional<std::uint64_t>(reading.ballots->ballots) : std::nullopt,
      reading.ballots_fault, checks);
}

}  // namespace ectally::record
