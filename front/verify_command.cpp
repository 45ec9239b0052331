/*
 * Verifies the record in a folder, prints its report, and returns 0, kRecordFails, or 3 when the
 * report could not be written.
 */
#include "front/verify_command.h"

#include <unistd.h>

#include <cstdio>

#include "front/error_stop.h"
#include "proof/record.h"

namespace ectally {

int verify_command(const char* folder) {
  const bool on_terminal = isatty(STDERR_FILENO) == 1;
  bool shown = false;
  const proof::BallotProgress progress = [&](std::size_t ballots) {
    // The carriage return rewrites one line in place.
    std::fprintf(stderr, "\rverifying ballots: %zu", ballots);
    std::fflush(stderr);
    shown = true;
  };
  const proof::RecordReport report = at_boundary("verify", [&] {
    return proof::verify_record(folder, 0, on_terminal ? progress : proof::BallotProgress());
  });
  if (shown) std::fputs("\r\033[K", stderr);  // the progress line makes room for the report
  const std::string text = report.text();
  // fwrite may only fill the buffer, so a full disk can surface first at the flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return 3;
  return report.holds() ? 0 : kRecordFails;
}

}  // namespace ectally
