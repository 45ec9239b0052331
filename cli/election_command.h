#pragma once
// `ectally election new|open|close|tally|status`: the operator's steps on a record folder.

namespace ectally {

// argv[1] is "election"; returns the exit status.
int election_command(int argc, char** argv);

}  // namespace ectally
