/*
 * Turns a step's key, such as "trustee keygen", into the words that tell someone to run it. Both
 * public functions that take a step look its row up in one table, then build either a quoted shell
 * command or a description with the C call's name. The Advice value alone picks the form, and
 * nothing is kept between calls.
 */
#include "steps/advice.h"

#include <stdexcept>

namespace ectally::steps {
namespace {

// `step` is the key that callers pass. It differs from `words` where a flag has to come after the
// folder, as with "election open --close-dealing".
struct StepAdvice {
  const char* step;
  const char* words;  // after 'ectally '
  const char* rest;   // after the folder and the trustee
  const char* name;   // for a C host
  const char* call;
};

// Each non-empty `rest` starts with its own space, because command() joins it on without one.
constexpr StepAdvice kStepAdvice[] = {
    {"election new", "election new", " --options N", "the new step", "ectally_election_new"},
    {"trustee keygen", "trustee keygen", " --secret FILE", "the keygen step",
     "ectally_election_keygen"},
    {"election open", "election open", "", "the open step", "ectally_election_open"},
    {"election open --close-dealing", "election open", " --close-dealing",
     "the open step with close_dealing 1", "ectally_election_open_with"},
    {"vote", "vote", "", "the vote step", "ectally_election_vote"},
    {"ballot-box add", "ballot-box add", " FILE", "the add step", "ectally_election_add"},
    {"election close", "election close", "", "the close step", "ectally_election_close"},
    {"trustee decrypt", "trustee decrypt", " --secret FILE", "the decrypt step",
     "ectally_election_decrypt"},
    {"election tally", "election tally", "", "the tally step", "ectally_election_tally"},
    {"trustee commit", "trustee commit", " --secret FILE", "the commit step",
     "ectally_threshold_commit"},
    {"trustee reveal", "trustee reveal", " --secret FILE", "the reveal step",
     "ectally_threshold_reveal"},
    {"trustee shares", "trustee shares", " --secret FILE", "the shares step",
     "ectally_threshold_shares"},
    {"trustee check-shares", "trustee check-shares", " --secret FILE", "the check-shares step",
     "ectally_threshold_check_shares"},
    {"trustee answer", "trustee answer", " --secret FILE", "the answer step",
     "ectally_threshold_answer"},
    {"verify", "verify", "", "the record's check", "ectally_verify_record"},
};

// A step without a row is a mistake in the calling code, hence logic_error and not a refusal. A
// new step needs its row before anything advises it.
const StepAdvice& advice_of(const std::string& step) {
  for (const StepAdvice& known : kStepAdvice)
    if (step == known.step) return known;
  throw std::logic_error("no advice for the step " + step);
}

}  // namespace

std::string advised(Advice advice, const std::string& for_commands, const std::string& for_calls) {
  return advice == Advice::kCommands ? for_commands : for_calls;
}

// For "election open --close-dealing" and the folder "e", a command line gets 'ectally election
// open e --close-dealing'. A C host is never told the folder.
std::string command(Advice advice, const char* step, const std::string& folder,
                    const std::string& trustee) {
  const StepAdvice& known = advice_of(step);
  if (advice == Advice::kCommands)
    return std::string("'ectally ") + known.words + " " + folder +
           (trustee.empty() ? "" : " " + trustee) + known.rest + "'";
  return std::string(known.name) + (trustee.empty() ? "" : " of trustee " + trustee) + " (" +
         known.call + ")";
}

// `rest` is left out along with the folder, so on the command line both "election open" rows give
// the same words; a C host still gets two different calls.
std::string step_name(Advice advice, const char* step) {
  const StepAdvice& known = advice_of(step);
  if (advice == Advice::kCommands) return std::string("'ectally ") + known.words + "'";
  return std::string(known.name) + " (" + known.call + ")";
}

}  // namespace ectally::steps
