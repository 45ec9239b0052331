#pragma once
// `ectally ballot-box add|find`: the bulletin board's intake of ballot lines, and a voter's
// look-up of a ballot code.

namespace ectally {

// argv[1] is "ballot-box"; returns the exit status.
int ballot_box_command(int argc, char** argv);

}  // namespace ectally
