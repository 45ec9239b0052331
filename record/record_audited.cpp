/*
 * Checks the ballots that voters had opened for audit: each line must pass its check, and none of
 * these ballots may also be among the counted ones. The lines are read first and yield prints to
 * look for; audited_check then judges them together with the summary of the counted ballots. The
 * vectors prints and lines grow in step, so an index into one leads through the other to a line of
 * the file.
 */
#include "record/record_audited.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/text.h"
#include "proof/ballot_audit.h"
#include "record/layout.h"
#include "record/record_checks.h"

namespace ectally::record {
namespace {

// An audited file holds a few ballots, not an election's worth: this many lines at most.
constexpr std::size_t kMostAuditedLines = 10000;

// The whole file, up to `largest` bytes; "" in `problem` when it reads.
std::string whole_file(int fd, std::size_t largest, std::string& problem) {
  std::string text;
  char buffer[64 * 1024];
  // A read may return less than the buffer holds; only a count of 0 means the end of the file.
  for (;;) {
    const long got = read_some(fd, buffer, sizeof buffer);
    if (got < 0) {
      problem = std::string(kAuditedFile) + ": cannot be read: " + std::strerror(errno);
      return "";
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    // Tested after each piece is added, so an oversized file costs at most one buffer beyond the
    // limit in memory.
    if (text.size() > largest) {
      problem = std::string(kAuditedFile) + ": longer than " +
                plural(kMostAuditedLines, "audited ballot", "audited ballots");
      return "";
    }
  }
}

}  // namespace

AuditedBallots check_audited_lines(const Curve& curve, const proof::Election& election,
                                   std::string_view id, std::string_view text,
                                   const std::string& name, std::vector<int>* choices) {
  AuditedBallots audited;
  audited.present = true;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::size_t number = 0;
  // An empty text still goes round once, so its one empty line is counted and handed to
  // check_audited_line.
  while (!text.empty() || number == 0) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    ++audited.count;
    proof::AuditOutcome outcome;
    if (!line.empty() && line.back() == '\r')
      outcome.problem = "ends with CR, a Windows line ending";
    else
      outcome = proof::check_audited_line(curve, election, id, line);
    // Gets an entry for failing lines too, as -1, so that entry i belongs to line i + 1.
    if (choices != nullptr) choices->push_back(outcome.problem.empty() ? outcome.choice : -1);
    if (!outcome.problem.empty()) {
      // Counts every failure but keeps the words of the first only.
      if (audited.failing++ == 0)
        audited.first_failure = name + " line " + std::to_string(number) + ": " + outcome.problem;
      continue;
    }
    audited.prints.push_back(ballot_print(outcome.ballot_text));
    audited.lines.push_back(number);
  }
  return audited;
}

AuditedBallots check_audited_file(const RecordFolder& folder, const Curve& curve,
                                  const proof::Election& election, std::string_view id) {
  AuditedBallots audited;
  // The file is optional; without it the result goes back with no problem set and present not
  // switched on.
  if (!folder.has(kAuditedFile)) return audited;
  std::string problem;
  const FileHandle file = folder.open_regular(kAuditedFile, problem);
  std::string text;
  if (file.get() >= 0)
    text = whole_file(file.get(),
                      kMostAuditedLines * (longest_ballot_line(election.option_count) +
                                           45 * (election.option_count + 1)),
                      problem);
  if (!problem.empty()) {
    // Marks the file as there even though it could not be read, so that it is not mistaken for an
    // absent one.
    audited.present = true;
    audited.read_problem = problem;
    return audited;
  }
  return check_audited_lines(curve, election, id, text, kAuditedFile);
}

RecordCheck audited_check(const AuditedBallots& audited, const BallotSummary* ballots) {
  // Starts as failing; each early return below leaves it so, and only the last step sets it to
  // true.
  RecordCheck check{"audited ballots", false, ""};
  if (!audited.read_problem.empty()) {
    check.detail = audited.read_problem;
    return check;
  }
  if (audited.failing > 0) {
    check.detail = std::to_string(audited.failing) + " of " +
                   plural(audited.count, "audited ballot fails", "audited ballots fail") +
                   "; first: " + audited.first_failure;
    return check;
  }
  // Without a summary nothing shows that an audited ballot was not counted, so the check fails and
  // does not pass by default.
  if (ballots == nullptr) {
    check.detail = "not compared with the counted ballots: the ballots cannot be read";
    return check;
  }
  if (!ballots->watched_found.empty()) {
    // Each pair holds an index into audited.lines and a line of the ballots file. Taking the
    // smallest audited line makes the message independent of the order in which matches were
    // found.
    const auto first =
        *std::min_element(ballots->watched_found.begin(), ballots->watched_found.end(),
                          [&](const auto& a, const auto& b) {
                            return audited.lines[a.first] < audited.lines[b.first];
                          });
    check.detail = std::string(kAuditedFile) + " line " +
                   std::to_string(audited.lines[first.first]) + ": the same ballot as " +
                   std::string(kBallotsFile) + " line " + std::to_string(first.second) +
                   ": an audited ballot is counted";
    return check;
  }
  check.holds = true;
  check.detail = plural(audited.count, "audited ballot", "audited ballots") +
                 ", each opens to its choice and none is counted";
  return check;
}

}  // namespace ectally::record
