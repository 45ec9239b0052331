#pragma once
// `ectally verify FOLDER`: the verifier of a whole election record on the command line.

namespace ectally {

// The exit status of a record that does not verify.
constexpr int kRecordFails = 4;

// Verifies the record in `folder`, writes the report to standard output (and the ballots'
// progress to standard error when it is a terminal), and returns the exit status: 0 when every
// check holds, kRecordFails when one fails, 1 when the folder cannot be read (said on standard
// error as for any file), 3 when the report could not be written. A library error is the
// error stop.
int verify_command(const char* folder);

}  // namespace ectally
