/*
 * Checks the audited ballots on standard input against the election of one record folder. The
 * folder's election is loaded first, then the whole of standard input is read into one string and
 * checked in a single call, and the verdicts become the output text. Nothing is printed until all
 * of this is over, so a folder or an input that cannot be read leaves standard output empty.
 */
#include "cli/audit_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/error_stop.h"
#include "base/printable.h"
#include "cli/step_words.h"
#include "cli/verify_command.h"
#include "record/record_audited.h"
#include "record/record_files.h"

namespace ectally {
namespace {

constexpr const char* kUsage = R"(usage: ectally audit FOLDER

Checks audited ballots under the election of the record in FOLDER (its params, option-count,
joint-key and, in version 2, election-id files). Standard input holds one audited ballot a
line: the ballot's line as the ballots file holds it, one space, its audit text. Each gets one
line on standard output: "line N: option K" or "line N: no option" when its audit text opens
it, "line N: FAIL" when it does not, and after them the first failure.

Exit status: 0 every audited ballot opens, 1 the election of FOLDER or standard input cannot
be read, 3 the output could not be written, 4 an audited ballot does not open.
See ectally(1).
)";

// `holds` starts false, so a path that returns early never counts as success. A non-empty
// `problem` means that `lines` is not printed.
struct Outcome {
  std::string lines;
  bool holds = false;
  std::string problem;  // the folder's election cannot be read, or standard input
};

}  // namespace

int audit_command(const char* folder) {
  // A folder named "--help" or "-h" would have to be given as "./--help".
  if (std::strcmp(folder, "--help") == 0 || std::strcmp(folder, "-h") == 0)
    return cli::print_usage(kUsage);
  const Outcome outcome = at_boundary("audit", [&] {
    Outcome out;
    try {
      const record::RecordFolder record(folder);
      Curve curve(Seeding::at_first_draw);
      const record::FolderElection election = record::election_of_folder(record, curve);
      std::string text;
      char buffer[64 * 1024];
      // Zero ends the input and a negative count is a failed read, which drops what was read so
      // far.
      for (long got; (got = record::read_some(STDIN_FILENO, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
          out.problem = "standard input cannot be read";
          return out;
        }
        text.append(buffer, static_cast<std::size_t>(got));
      }
      std::vector<int> choices;
      const record::AuditedBallots audited = record::check_audited_lines(
          curve, election.election, election.id, text, "stdin", &choices);
      for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::string line = "line " + std::to_string(i + 1) + ": ";
        if (choices[i] > 0)
          out.lines += line + "option " + std::to_string(choices[i]) + "\n";
        else if (choices[i] == 0)
          out.lines += line + "no option\n";
        else
          out.lines += line + "FAIL\n";
      }
      if (audited.failing > 0) out.lines += "first failure: " + audited.first_failure + "\n";
      out.holds = audited.failing == 0;
    } catch (const record::FolderError& error) {
      out.problem = printable_input("cannot read '" + std::string(folder) + "': " + error.reason());
    } catch (const std::runtime_error& error) {
      out.problem = printable_input("cannot read the election of '" + std::string(folder) +
                                    "': " + error.what());
    }
    return out;
  });
  if (!outcome.problem.empty()) {
    std::fprintf(stderr, "ectally: %s\n", outcome.problem.c_str());
    return 1;
  }
  const std::string& text = outcome.lines;
  // Buffered output may fail only at the flush, so both results count. A failed write returns 3
  // even when a ballot did not open.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return 3;
  return outcome.holds ? 0 : kRecordFails;
}

}  // namespace ectally
