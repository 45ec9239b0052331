#pragma once
// What a step advises when it is refused or done: the step to run next, named for whoever asked.
// A C host (and the Python package) is told the step and its C call, a person at the command
// line the command to run. The caller says which in the context it hands each step, so that
// calls on any threads at once are each told in their own words.

#include <string>

namespace ectally::steps {

enum class Advice { kCalls, kCommands };

// What the caller of a step hands it besides the step's own arguments.
struct Context {
  Advice advice = Advice::kCalls;
};

// `for_commands` or `for_calls`, as `advice` is.
std::string advised(Advice advice, const std::string& for_commands, const std::string& for_calls);

// The step to run next, by its command-line words ("trustee keygen", "election open
// --close-dealing"), for `trustee` when it is one trustee's: "'ectally trustee keygen FOLDER 2
// --secret FILE'" for the command line, "the keygen step of trustee 2
// (ectally_election_keygen)" for a C host.
std::string command(Advice advice, const char* step, const std::string& folder,
                    const std::string& trustee = "");
// The same without the folder and the trustee: "'ectally trustee commit'".
std::string step_name(Advice advice, const char* step);

}  // namespace ectally::steps
