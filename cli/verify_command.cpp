#include "cli/verify_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "api/error_stop.h"
#include "base/printable.h"
#include "cli/step_words.h"
#include "record/record.h"
#include "record/record_files.h"

namespace ectally {
namespace {

constexpr const char* kUsage = R"(usage: ectally verify FOLDER

Checks the whole election record in FOLDER: every proof, the joint key, that no ballot is
there twice, the aggregate and the tally, each from the record's own parts. The report goes
to standard output, one line per check, and ends with whether the record verifies.

Exit status: 0 the record verifies, 1 FOLDER cannot be read, 3 the report could not be
written, 4 the record does not verify (the report names each failure). See ectally(1).
)";

struct Outcome {
  std::string report;  // the whole report, or "" when the folder cannot be read
  bool holds = false;
  std::string folder_error;  // "cannot read 'FOLDER': why", its control bytes escaped
};

}  // namespace

int verify_command(const char* folder) {
  // A folder named "--help" or "-h" would have to be given as "./--help".
  if (std::strcmp(folder, "--help") == 0 || std::strcmp(folder, "-h") == 0)
    return cli::print_usage(kUsage);
  const bool on_terminal = isatty(STDERR_FILENO) == 1;
  bool shown = false;
  const record::BallotProgress progress = [&](std::size_t ballots) {
    std::fprintf(stderr, "\rverifying ballots: %zu", ballots);
    std::fflush(stderr);
    shown = true;
  };
  // The report's text is made inside the boundary too: running out of memory there is the
  // "Out of space" stop, never a half-written report.
  const Outcome outcome = at_boundary("verify", [&] {
    Outcome out;
    try {
      const record::RecordReport report =
          record::verify_record(folder, 0, on_terminal ? progress : record::BallotProgress());
      out.report = report.text();
      out.holds = report.holds();
    } catch (const record::FolderError& error) {
      out.folder_error =
          printable_input("cannot read '" + std::string(folder) + "': " + error.reason());
    }
    return out;
  });
  if (shown) std::fputs("\r\033[K", stderr);  // the progress line makes room for the report
  if (!outcome.folder_error.empty()) {
    std::fprintf(stderr, "ectally: %s\n", outcome.folder_error.c_str());
    return 1;
  }
  const std::string& text = outcome.report;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return 3;
  return outcome.holds ? 0 : kRecordFails;
}

}  // namespace ectally
