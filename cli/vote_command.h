#pragma once
// `ectally vote FOLDER [--out FILE]`: one ballot with its proof, the choice read from standard
// input (never from the command line, where other users can read it). For kiosks, tests and
// demos; real voters use a booth.

namespace ectally {

// argv[1] is "vote"; returns the exit status.
int vote_command(int argc, char** argv);

}  // namespace ectally
