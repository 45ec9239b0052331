#pragma once
// `ectally manifest check|make`: an election manifest checked, or made for one contest.

namespace ectally {

// argv[1] is "manifest"; returns the exit status.
int manifest_command(int argc, char** argv);

}  // namespace ectally
