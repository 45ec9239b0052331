/*
 * Runs the operator's steps on a record folder, one library call for each command line.
 * election_command sorts out the words and makes a plain new election itself; counted_new takes
 * over when --trustees is given. The other steps go through text_step, which gives a small
 * callable the folder and the output pointers, then frees, prints and maps what comes back.
 * Nothing is kept in memory between steps, and their order is not checked here: a step called too
 * early comes back as a failed status.
 */
#include "cli/election_command.h"

#include <iterator>
#include <optional>
#include <string>

#include "api/step_calls.h"
#include "cli/step_words.h"
#include "ectally_election.h"
#include "ectally_threshold.h"

namespace ectally {
namespace {

constexpr cli::StepHelp kSteps[] = {
    {"new", "ectally election new FOLDER --options N [--label TEXT]",
     "a new election of N options (1 to 100000): its parameters and option count\n"
     "With --trustees N: an election of N trustees, every one of whom decrypts; open waits\n"
     "for all N keys. If a trustee loses its secret file, the election can never be counted.\n"
     "With --trustees N --threshold T: an election of N trustees, any T of whom decrypt;\n"
     "its trustees deal their key with 'ectally trustee commit' and the steps after it, and\n"
     "it can be counted while T qualified trustees keep their secret files"},
    {"open", "ectally election open FOLDER [--close-dealing]",
     "the joint key of trustees 1 to K, every key proof checked; the ballot box opens\n"
     "In an election of any T trustees: refused until every trustee's round of the dealing\n"
     "is done, naming each trustee due and what it runs; then the dealing is judged and the\n"
     "joint key is the qualified trustees' (at least T of them). --close-dealing says the\n"
     "round is over: the trustees who have not finished are left out, and named"},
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

// Takes over a text the library allocated: copies it, frees it and returns the copy, so a caller
// must not touch the pointer again. A null pointer becomes an empty string.
std::string owned(char* text) {
  std::string out = text == nullptr ? "" : text;
  ectally_free(text);
  return out;
}

// A step that hands back a text, printed on a line of its own.
template <class Call>
int text_step(const cli::Words& words, const char* usage, Call&& call) {
  if (!cli::expect_positional(words, 2, usage)) return cli::kWrongWords;
  // Null until the call sets it, so a call that fails without a text still gives owned something
  // it can read.
  char* text = nullptr;
  ectally_error error{};
  const ectally_status status = call(words.positional[1].c_str(), &text, &error);
  // Done before the status is looked at, so that a text handed back along with a failure is freed
  // too.
  std::string result = owned(text);
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  // Completes the last line only where it is open: "done" becomes "done\n", "done\n" stays, and an
  // empty text prints nothing.
  if (!result.empty() && result.back() != '\n') result += '\n';
  return cli::print(result) ? cli::kStepDone : cli::kOutputFailed;
}

// `election new` with --trustees, and --threshold for an election of any T of them.
int counted_new(const cli::Words& words, std::int32_t options, const char* label) {
  // at() relies on election_command having found --trustees before it calls this function.
  const auto trustees = cli::whole_number(words.options.at("--trustees"), "--trustees", 1000);
  if (!trustees) return cli::kWrongWords;
  const bool any = words.options.count("--threshold") != 0;
  // Starts as an engaged 0, not as nullopt, so that without --threshold the check below passes and
  // 0 goes to the library. Only a --threshold that whole_number rejects leaves it empty. The two
  // numbers are not compared here: --trustees 3 --threshold 5 goes on to the call as it is.
  std::optional<std::int32_t> threshold = 0;
  if (any) threshold = cli::whole_number(words.options.at("--threshold"), "--threshold", 1000);
  if (!threshold) return cli::kWrongWords;
  const std::string& folder = words.positional[1];
  ectally_election_options chosen{};
  chosen.size = sizeof chosen;
  chosen.option_count = options;
  // Only the pointer is stored. It points into the caller's words or at a literal, both of which
  // outlive the call below.
  chosen.label = label;
  chosen.trustee_count = *trustees;
  chosen.threshold = *threshold;
  ectally_error error{};
  const ectally_status status =
      calls::election_new_with(cli::kPerson, folder.c_str(), &chosen, &error);
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  const std::string made =
      "election made in " + folder + ": " + std::to_string(options) + " options, ";
  // The next step differs by kind: commit starts the dealing of an election with a threshold,
  // keygen makes a key for one without. With 4 options, --trustees 3 and --threshold 2 the line
  // reads "4 options, any 2 of 3 trustees decrypt". The choice follows whether --threshold was
  // given, not its value.
  return cli::print(any ? made + "any " + std::to_string(*threshold) + " of " +
                              std::to_string(*trustees) +
                              " trustees decrypt; next: 'ectally trustee commit " + folder +
                              " 1 --secret FILE' for each trustee\n"
                        : made + "every one of " + std::to_string(*trustees) +
                              " trustees decrypts (a secret file lost, the election cannot be "
                              "counted); next: 'ectally trustee keygen " +
                              folder + " 1 --secret FILE' for each trustee\n")
             ? cli::kStepDone
             : cli::kOutputFailed;
}

// `election open`, and --close-dealing.
int open_step(const cli::Words& words) {
  const char* usage = "ectally election open FOLDER [--close-dealing]";
  // text_step makes the same check itself; this one only stops earlier, before the options are
  // filled in.
  if (!cli::expect_positional(words, 2, usage)) return cli::kWrongWords;
  ectally_open_options chosen{};
  chosen.size = sizeof chosen;
  chosen.close_dealing = words.has_flag("--close-dealing") ? 1 : 0;
  // Capturing chosen by reference is sound because text_step runs the callable before it returns
  // and does not keep it.
  return text_step(words, usage, [&](const char* folder, char** text, ectally_error* error) {
    return calls::election_open_with(cli::kPerson, folder, &chosen, text, error);
  });
}

}  // namespace

int election_command(int argc, char** argv) {
  // All steps share this one list of options, so read_words accepts --label for close as readily
  // as for new. Each branch below has to refuse what belongs to another step, and a new option
  // needs the same care.
  const auto words = cli::read_words(
      argc, argv, 2, {"--options", "--label", "--trustees", "--threshold"}, {"--close-dealing"});
  if (!words) return cli::kWrongWords;
  if (words->help || words->positional.empty()) {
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
    // Leaving out --label means the same as giving an empty one. The pointer is into words, which
    // lives until this function returns.
    const char* label_text = label == words->options.end() ? "" : label->second.c_str();
    const auto trustees = words->options.find("--trustees");
    const auto threshold = words->options.find("--threshold");
    // Without this check a lone --threshold would be dropped silently, since the plain path below
    // does not look at it.
    if (trustees == words->options.end() && threshold != words->options.end())
      return cli::wrong("election new: --threshold T goes with --trustees N");
    if (words->has_flag("--close-dealing"))
      return cli::wrong("election new: --close-dealing belongs to open only");
    // Must come after the checks above, which counted_new does not repeat.
    if (trustees != words->options.end()) return counted_new(*words, *count, label_text);
    ectally_error error{};
    const ectally_status status =
        calls::election_new(cli::kPerson, words->positional[1].c_str(), *count, label_text, &error);
    if (status == ECTALLY_OK)
      return cli::print("election made in " + words->positional[1] + ": " + std::to_string(*count) +
                        " options; next: 'ectally trustee keygen " + words->positional[1] +
                        " 1 --secret FILE' for each trustee\n")
                 ? cli::kStepDone
                 : cli::kOutputFailed;
    return cli::outcome(status, error);
  }
  // From here on no step takes an option with a value. This comes before the step's name is
  // judged, so an unknown step with --label is told that it takes no option. --close-dealing is a
  // flag, asked for through has_flag, and needs its own check below.
  if (!words->options.empty()) return cli::wrong("election " + step + ": takes no option");
  // Handled ahead of the flag check because open is the one step that accepts --close-dealing.
  if (step == "open") return open_step(*words);
  if (words->has_flag("--close-dealing"))
    return cli::wrong("election " + step + ": --close-dealing belongs to open only");
  if (step == "close")
    return text_step(*words, "ectally election close FOLDER",
                     [](const char* folder, char** text, ectally_error* error) {
                       return calls::election_close(cli::kPerson, folder, text, error);
                     });
  if (step == "tally")
    return text_step(*words, "ectally election tally FOLDER",
                     [](const char* folder, char** text, ectally_error* error) {
                       return calls::election_tally(cli::kPerson, folder, text, error);
                     });
  if (step == "status")
    return text_step(*words, "ectally election status FOLDER",
                     [](const char* folder, char** text, ectally_error* error) {
                       return calls::election_status(cli::kPerson, folder, text, error);
                     });
  return cli::wrong("election " + step + ": no such step (new, open, close, tally, status)");
}

}  // namespace ectally
