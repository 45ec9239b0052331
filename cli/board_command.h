#pragma once
// `ectally board FOLDER --out DIR`: the results page of a verified election record.

namespace ectally {

// argv[1] is "board"; returns the exit status.
int board_command(int argc, char** argv);

}  // namespace ectally
