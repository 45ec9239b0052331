/*
 * Verifies a record by walking a table of checks over one shared RecordReading and gathering their
 * lines in a RecordReport. Later checks build on what earlier ones left in the reading, so the
 * order of the rows matters as much as their content. The ballot code functions stand apart from
 * this and hash a single ballot line.
 */
#include "record/record.h"

#include <algorithm>

#include "base/processors.h"
#include "proof/digest.h"
#include "record/check_reading.h"

namespace ectally::record {

std::string ballot_code(std::string_view ballot, std::string_view proof) {
  std::string line(ballot);
  line += ' ';
  line += proof;
  const proof::Sha256Digest digest = proof::sha256(line, "ballot_code");
  return proof::lower_hex(digest.data(), digest.size());
}

std::string ballot_code_of_line(std::string_view line) {
  // A line without a space is taken as a ballot with an empty proof, and since ballot_code still
  // adds its space, "abc" is hashed as "abc ".
  const std::size_t space = line.find(' ');
  return ballot_code(line.substr(0, space),
                     space == std::string_view::npos ? std::string_view() : line.substr(space + 1));
}

bool RecordReport::holds() const {
  // An empty report must not hold, and all_of alone would be true for it.
  return !checks.empty() &&
         std::all_of(checks.begin(), checks.end(), [](const RecordCheck& c) { return c.holds; });
}

std::string RecordReport::first_failure() const {
  for (const RecordCheck& check : checks)
    if (!check.holds) return check.name + ": " + check.detail;
  return "";
}

std::string RecordReport::text() const {
  std::string out;
  std::size_t failing = 0;
  for (const RecordCheck& check : checks) {
    // Both marks are six characters wide, which keeps the names in one column.
    out += (check.holds ? "ok    " : "FAIL  ") + check.name + ": " + check.detail + "\n";
    if (!check.holds) ++failing;
  }
  out += failing == 0 ? "the record verifies: every check holds\n"
                      : "the record does not verify: " + std::to_string(failing) + " of " +
                            std::to_string(checks.size()) + " checks fail\n";
  return out;
}

namespace {

bool every_record(const RecordReading&) { return true; }
// The opposite of t_of_n, so a row marked with either one runs for just one of the two kinds of
// record.
bool n_of_n(const RecordReading& reading) { return !reading.t_of_n; }
bool t_of_n(const RecordReading& reading) { return reading.t_of_n; }

// One row of the verifier: the records it applies to, and the check that appends its lines of
// the report. A check that `ends_when_failing` leaves nothing for the rows after it.
struct CheckRow {
  bool (*applies)(const RecordReading&);
  void (*check)(RecordReading&, Checks&);
  bool ends_when_failing = false;
};

// In the report's order; each check reads what the rows before it read.
constexpr CheckRow kChecks[] = {
    {every_record, check_election, true},
    {t_of_n, check_dealing},
    {n_of_n, check_key_proofs},
    {n_of_n, check_trustee_count},
    {n_of_n, check_joint_key},
    {every_record, check_ballot_proofs},
    {every_record, check_no_ballot_twice},
    {every_record, check_audited},
    {every_record, check_aggregate},
    {t_of_n, check_threshold_decryption},
    {n_of_n, check_partial_proofs},
    {n_of_n, check_tally},
};

}  // namespace

RecordReading::RecordReading(const std::string& path, const BallotFileCheck& ballot_check)
    : folder(path), check_ballots(ballot_check) {}

RecordReport verify_record(const std::string& path, unsigned threads,
                           const BallotProgress& progress) {
  if (threads == 0) threads = available_processors();
  // Caps the processor count as well as a number the caller gave.
  threads = std::min(threads, kMostBallotThreads);
  // The lambda may capture by reference because the reading that uses it lives only within this
  // call.
  return verify_record(
      path, [&](int fd, const ElectionTexts& texts, const std::vector<BallotPrint>& watched) {
        return verify_ballot_file(fd, texts, threads, progress, watched);
      });
}

RecordReport verify_record(const std::string& path, const BallotFileCheck& check_ballots) {
  RecordReading reading(path, check_ballots);
  RecordReport report;
  for (const CheckRow& row : kChecks) {
    // Asked just before the row runs, not for the whole table up front, so it sees what earlier
    // rows put into the reading.
    if (!row.applies(reading)) continue;
    const std::size_t before = report.checks.size();
    row.check(reading, report.checks);
    // A row may append nothing, and back() would then be an earlier row's line or, in an empty
    // report, no line at all; hence the comparison with the count before it. A failing row without
    // the flag lets the rest run.
    if (row.ends_when_failing && report.checks.size() > before && !report.checks.back().holds)
      break;
  }
  return report;
}

}  // namespace ectally::record
