/*
 * Verifies the record in a folder and writes its results page from that same report. The command
 * line is settled first, then the record is verified, and only then is the output folder touched.
 * A failing record stops before the writing unless --unverified is given, and even then the
 * command ends with the failing status.
 */
#include "cli/board_command.h"

#include <cstdio>
#include <string>

#include "base/atomic_file.h"
#include "base/printable.h"
#include "cli/step_words.h"
#include "record/board_site.h"
#include "record/record.h"
#include "record/record_files.h"

namespace ectally {
namespace {

constexpr int kRecordFails = 4;  // as `ectally verify` says of a record that does not verify

constexpr const char* kUsage = R"(usage: ectally board FOLDER --out DIR [--unverified]

Writes the results page of the election record in FOLDER into DIR, a static site that works
from its files or from any web server and loads nothing from elsewhere: the election's label,
the tally as a chart and a table, the report of `ectally verify FOLDER`, a lookup of ballot
codes that runs in the page, the audited ballots, and the record's files with their SHA-256.
DIR is made when missing; one that holds files is refused unless it holds a board that this
command wrote, which is then replaced. A record that does not verify gets no board, unless
--unverified asks for one: its page then says at the top that the record does not verify.

Exit status: 0 the board is written, 1 wrong command line or FOLDER cannot be read, 2 DIR
cannot take the board, 3 the board could not be written, 4 the record does not verify (with
--unverified, the board is written all the same). See ectally(1).
)";

}  // namespace

int board_command(int argc, char** argv) {
  const std::optional<cli::Words> words =
      cli::read_words(argc, argv, 2, {"--out"}, {"--unverified"});
  // Must come before any use of `words`. Help is answered next, ahead of the positional check, so
  // it works without a FOLDER.
  if (!words) return cli::kWrongWords;
  if (words->help) return cli::print_usage(kUsage);
  if (!cli::expect_positional(*words, 1, "ectally board FOLDER --out DIR [--unverified]"))
    return cli::kWrongWords;
  const auto out = words->options.find("--out");
  // An empty value, as in --out "", is treated like a missing option.
  if (out == words->options.end() || out->second.empty())
    return cli::wrong("board: --out DIR names the folder to write the board into");
  const std::string& folder = words->positional[0];
  const bool unverified = words->has_flag("--unverified");

  record::RecordReport report;
  try {
    report = record::verify_record(folder, 0, record::BallotProgress());
  } catch (const record::FolderError& error) {
    std::fprintf(stderr, "ectally: %s\n",
                 printable_input("cannot read '" + folder + "': " + error.reason()).c_str());
    // An unreadable folder shares status 1 with a wrong command line, as the usage text says.
    return cli::kWrongWords;
  }
  // The verdict is tested before write_board, so a refusal here leaves DIR as it was.
  if (!report.holds() && !unverified) {
    cli::refused("board: '" + folder + "' does not verify: " + report.first_failure() +
                 "; no board written (`ectally verify` names every failure; --unverified "
                 "writes a board that says so)");
    return kRecordFails;
  }
  record::BoardSummary summary;
  try {
    // A BoardRefusal means that DIR cannot take the board (status 2), a FileError that writing it
    // failed (status 3).
    summary = record::write_board(folder, report, out->second);
  } catch (const record::BoardRefusal& refusal) {
    return cli::refused("board: " + std::string(refusal.what()));
  } catch (const FileError& error) {
    cli::refused("board: " + std::string(error.what()));
    return cli::kOutputFailed;
  }
  const std::string done = "board of '" + folder + "' written to '" + out->second +
                           "': " + std::to_string(summary.files) + " files, " +
                           std::to_string(summary.ballots) + " ballots in its lookup\n";
  // The line feed is cut off before printable_input and put back after it, so only the text itself
  // passes through. If this line cannot be printed, the status is 3 although the board is written.
  if (!cli::print(printable_input(done.substr(0, done.size() - 1)) + "\n"))
    return cli::kOutputFailed;
  // Reached with a failing report only under --unverified: the board exists, but scripts still see
  // 4.
  if (!report.holds()) {
    cli::refused("board: '" + folder +
                 "' does not verify: the board says so at its top: " + report.first_failure());
    return kRecordFails;
  }
  return cli::kStepDone;
}

}  // namespace ectally
