#pragma once
// `ectally trustee keygen|decrypt FOLDER K --secret FILE`: a trustee's steps, with the secret
// line in a file of its own, never on the command line.

namespace ectally {

// argv[1] is "trustee"; returns the exit status.
int trustee_command(int argc, char** argv);

}  // namespace ectally
