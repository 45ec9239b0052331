// The checks of the ballots: their proofs, that none is there twice, the audited ballots and
// the aggregate. The ballot file is streamed once, for all of them.

#include <string_view>

#include "record/check_reading.h"
#include "record/layout.h"
#include "record/record_checks.h"

namespace ectally::record {

// Reads the audited file and the ballot file once and leaves what they gave in `reading`, so it
// must run before the other three checks here, which open neither file again. A missing or
// unreadable ballot file becomes a failing line, not an exception.
void check_ballot_proofs(RecordReading& reading, Checks& checks) {
  // Without Y no ballot proof can be checked, so neither file is read.
  if (reading.joint_known) {
    // Only a version that names its election binds the id into the audited file's check; for
    // others an empty view is passed.
    const std::string_view id =
        reading.version->names_election() ? reading.texts.election_id : std::string_view();
    // The audited file comes first because its prints are handed to the pass over the ballots
    // below.
    reading.audited = check_audited_file(reading.folder, reading.curve, reading.election, id);
    FileHandle file = reading.folder.open_regular(kBallotsFile, reading.ballots_problem);
    if (file.get() >= 0)
      reading.ballots = reading.check_ballots(file.get(), reading.texts, reading.audited.prints);
    // A pass that broke off part way has counted only some ballots, so its summary is dropped and
    // the later checks report the problem instead of using partial counts.
    if (reading.ballots && !reading.ballots->read_problem.empty()) {
      reading.ballots_problem = reading.ballots->read_problem;
      reading.ballots.reset();
    }
  }
  // Set on every path before the early return, since the duplicate check, the tally and a t-of-n
  // record's decryption quote it when there are no ballots.
  reading.ballots_fault =
      reading.joint_known ? reading.ballots_problem : "not checked: " + reading.ballots_problem;
  if (!reading.ballots) {
    checks.push_back(fails("ballot proofs", reading.ballots_fault));
    return;
  }
  const BallotSummary& b = *reading.ballots;
  if (b.unreadable.count + b.failing.count == 0) {
    checks.push_back({"ballot proofs", true,
                      plural(b.ballots, "ballot", "ballots") + " of " +
                          plural(reading.texts.option_count, "option", "options") +
                          ", every proof holds"});
  } else {
    const FirstFault& first = b.unreadable.line < b.failing.line ? b.unreadable : b.failing;
    checks.push_back(fails("ballot proofs", std::to_string(b.unreadable.count + b.failing.count) +
                                                " of " +
                                                plural(b.ballots, "ballot fails", "ballots fail") +
                                                "; first: " + first.message));
  }
}

void check_no_ballot_twice(RecordReading& reading, Checks& checks) {
  if (!reading.ballots) {
    checks.push_back(fails("no ballot twice", reading.ballots_fault));
    return;
  }
  const BallotSummary& b = *reading.ballots;
  checks.push_back(b.duplicate.empty()
                       ? RecordCheck{"no ballot twice", true,
                                     plural(b.ballots, "ballot", "ballots") + ", all different"}
                       : fails("no ballot twice", b.duplicate));
}

void check_audited(RecordReading& reading, Checks& checks) {
  // A record without audited ballots gets no line in the report, neither holding nor failing.
  if (!reading.audited.present) return;
  checks.push_back(audited_check(reading.audited, reading.ballots ? &*reading.ballots : nullptr));
}

void check_aggregate(RecordReading& reading, Checks& checks) {
  const std::size_t options = reading.texts.option_count;
  const std::optional<BallotSummary>& ballots = reading.ballots;
  checks.push_back(checked("aggregate", [&] {
    const std::string text =
        line_of(reading.folder.artifact(kAggregateFile, file_size(4 * options)));
    // Stored before any comparison, so the partial proofs and the tally can still use an aggregate
    // that differs from the ballots' sum. Each option takes two points, hence four numbers: 3
    // options give 6 points and 12 numbers.
    reading.aggregate = points_in(reading.curve, kAggregateFile, text, 2 * options, false);
    if (!ballots) throw Fault{"not compared: " + reading.ballots_problem};
    // Only an unreadable ballot stops the comparison, as it cannot be added to the sum; one whose
    // proof fails does not.
    if (ballots->unreadable.count > 0)
      throw Fault{"not compared: a ballot cannot be read (" + ballots->unreadable.message + ")"};
    if (ballots->aggregate != text)
      throw Fault{std::string(kAggregateFile) + " line 1: differs from addec of the " +
                  plural(ballots->ballots, "ballot", "ballots")};
    return "equals addec of the " + plural(ballots->ballots, "ballot", "ballots");
  }));
}

}  // namespace ectally::record
