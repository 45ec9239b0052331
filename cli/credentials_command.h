#pragma once
// `ectally credentials make`: the credential authority's set of voter credentials, each code in
// a file of its own, the sorted public list on standard output.

namespace ectally {

// argv[1] is "credentials"; returns the exit status.
int credentials_command(int argc, char** argv);

}  // namespace ectally
