#pragma once
// `ectally audit FOLDER`: audited ballots checked on the command line against the election of
// FOLDER (its params, option-count and joint-key files).

namespace ectally {

// Reads audited lines (a ballot's line, one space, its audit text) from standard input and
// writes one line for each: "line N: option K" (or "no option") when it opens, "line N: FAIL
// ..." when it does not. Returns 0 when every line opens, 4 when one does not, 1 when the
// folder's election cannot be read (said on standard error), 3 when the output could not be
// written. A library error is the error stop.
int audit_command(const char* folder);

}  // namespace ectally
