/*
 * Runs the operator's steps by parsing the command line, choosing the step by its word and calling
 * the matching library function on the folder. Making an election has its own path, since it takes
 * options and splits into a plain and a threshold form; the other steps share text_step, which
 * prints the text the library returns. Each path ends in a cli status: wrong words, the library's
 * refusal, a failed output or a finished step.
 */
#include "cli/election_command.h"

#include <iterator>
#include <string>

#include "cli/step_words.h"
#include "ectally_election.h"
#include "ectally_threshold.h"

namespace ectally {
namespace {

// This table only feeds the help text. The steps themselves are chosen by the string comparisons
// in election_command, so a new step has to be added in both places, and in the messages there
// that list the step names.
constexpr cli::StepHelp kSteps[] = {
    {"new", "ectally election new FOLDER --options N [--label TEXT]",
     "a new election of N options (1 to 100000): its parameters and option count\n"
     "With --trustees N --threshold T: an election of N trustees, any T of whom decrypt;\n"
     "its trustees deal their key with 'ectally trustee commit' and the steps after it"},
    {"open", "ectally election open FOLDER",
     "the joint key of trustees 1 to K, every key proof checked; the ballot box opens\n"
     "In an election of any T trustees: the dealing is judged and the joint key is the\n"
     "qualified trustees' (at least T of them)"},
    {"close", "ectally election close FOLDER",
     "refuses further ballots and writes the aggregate of the ballot box"},
    {"tally", "ectally election tally FOLDER",
     "the counts, from every trustee's checked partial decryption; the record is then\n"
     "complete for 'ectally verify FOLDER'\n"
     "In an election of any T trustees: from the first T partial decryptions by trustee\n"
     "number whose proofs hold, combined into one"},
    {"status", "ectally election status FOLDER",
     "which steps are done, what is missing, what to run next"}};

constexpr cli::StepsHelp kHelp{
    "usage: ectally election STEP FOLDER ...\n\n"
    "The operator's steps of an election on its record folder FOLDER:\n\n",
    kSteps, std::size(kSteps),
    "A step that is done already, or whose earlier steps are not, is refused and changes nothing.\n"
    "Exit status: 0 done, 1 wrong command line, 2 the step was refused (one line says why),\n"
    "3 the result could not be written. See ectally(1).\n"};

// Takes over a text from the library: the characters are copied before the original is freed, and
// a null pointer becomes an empty string.
std::string owned(char* text) {
  std::string out = text == nullptr ? "" : text;
  ectally_free(text);
  return out;
}

// A step that hands back a text, printed on a line of its own.
template <class Call>
int text_step(const cli::Words& words, const char* usage, Call&& call) {
  // Two positional words are expected: the step itself and the folder, which is why the folder is
  // at index 1.
  if (!cli::expect_positional(words, 2, usage)) return cli::kWrongWords;
  char* text = nullptr;
  ectally_error error{};
  const ectally_status status = call(words.positional[1].c_str(), &text, &error);
  // Taken over before the status is looked at, so that a text handed back along with a refusal is
  // released too.
  std::string result = owned(text);
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  // A line feed is added only where one is missing, and an empty text stays empty instead of
  // becoming a blank line.
  if (!result.empty() && result.back() != '\n') result += '\n';
  // The step has already succeeded by this point, so a failed print reports the lost output and
  // undoes nothing.
  return cli::print(result) ? cli::kStepDone : cli::kOutputFailed;
}

// `election new` with --trustees and --threshold.
int threshold_new(const cli::Words& words, std::int32_t options, const char* label) {
  // Looking the options up with at() relies on both being present; election_command calls this
  // function only after checking that they are.
  const auto trustees = cli::whole_number(words.options.at("--trustees"), "--trustees", 1000);
  if (!trustees) return cli::kWrongWords;
  const auto threshold = cli::whole_number(words.options.at("--threshold"), "--threshold", 1000);
  if (!threshold) return cli::kWrongWords;
  const std::string& folder = words.positional[1];
  ectally_error error{};
  const ectally_status status =
      ectally_threshold_new(folder.c_str(), options, *trustees, *threshold, label, &error);
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  return cli::print("election made in " + folder + ": " + std::to_string(options) +
                    " options, any " + std::to_string(*threshold) + " of " +
                    std::to_string(*trustees) +
                    " trustees decrypt; next: 'ectally trustee commit " + folder +
                    " 1 --secret FILE' for each trustee\n")
             ? cli::kStepDone
             : cli::kOutputFailed;
}

}  // namespace

int election_command(int argc, char** argv) {
  // The four options are accepted here whatever the step is; steps other than "new" turn them away
  // further down.
  const auto words =
      cli::read_words(argc, argv, 2, {"--options", "--label", "--trustees", "--threshold"});
  if (!words) return cli::kWrongWords;
  if (words->help || words->positional.empty()) {
    // A request for help wins over a missing step word, which is an error only without it.
    if (!words->help) return cli::wrong("election: which step? new, open, close, tally or status");
    return kHelp.print(*words);
  }
  const std::string& step = words->positional[0];
  if (step == "new") {
    if (!cli::expect_positional(*words, 2, "ectally election new FOLDER --options N"))
      return cli::kWrongWords;
    const auto options = words->options.find("--options");
    if (options == words->options.end())
      return cli::wrong("election new: --options N is missing: how many options?");
    const auto count = cli::whole_number(options->second, "--options", 100000);
    if (!count) return cli::kWrongWords;
    const auto label = words->options.find("--label");
    // The pointer refers to the string held in words, which outlives both library calls that use
    // it. Without --label the library gets an empty string, not a null pointer.
    const char* label_text = label == words->options.end() ? "" : label->second.c_str();
    const auto trustees = words->options.find("--trustees");
    const auto threshold = words->options.find("--threshold");
    // The two sides differ exactly when one option is given without the other. Both missing means
    // a plain election, and both present leads to threshold_new.
    if ((trustees == words->options.end()) != (threshold == words->options.end()))
      return cli::wrong("election new: --trustees N and --threshold T go together");
    if (trustees != words->options.end()) return threshold_new(*words, *count, label_text);
    ectally_error error{};
    const ectally_status status =
        ectally_election_new(words->positional[1].c_str(), *count, label_text, &error);
    if (status == ECTALLY_OK)
      return cli::print("election made in " + words->positional[1] + ": " + std::to_string(*count) +
                        " options; next: 'ectally trustee keygen " + words->positional[1] +
                        " 1 --secret FILE' for each trustee\n")
                 ? cli::kStepDone
                 : cli::kOutputFailed;
    return cli::outcome(status, error);
  }
  // "new" has returned by now, so any option left is misplaced. This comes before the step word is
  // checked, so an unknown step with an option gets this message first.
  if (!words->options.empty()) return cli::wrong("election " + step + ": takes no option");
  if (step == "open")
    return text_step(*words, "ectally election open FOLDER", ectally_election_open);
  if (step == "close")
    return text_step(*words, "ectally election close FOLDER", ectally_election_close);
  if (step == "tally")
    return text_step(*words, "ectally election tally FOLDER", ectally_election_tally);
  if (step == "status")
    return text_step(*words, "ectally election status FOLDER", ectally_election_status);
  // Each known step has returned above, so only an unknown word gets here.
  return cli::wrong("election " + step + ": no such step (new, open, close, tally, status)");
}

}  // namespace ectally
