// The calls of ectally_election.h: each runs one step on the safe calls' boundary, where a
// refused step becomes its status and message.
#include <cstring>
#include <string>
#include <vector>

#include "api/call_arguments.h"
#include "api/safe_call.h"
#include "api/step_call.h"
#include "api/step_calls.h"
#include "base/atomic_file.h"
#include "ectally_election.h"
#include "record/record_files.h"
#include "steps/ballot_audit.h"
#include "steps/election_steps.h"
#include "steps/threshold_steps.h"

namespace ectally {
namespace {

// Splits at newlines. A newline at the very end adds no empty last line, but empty lines in
// between are kept: "a\n\nb\n" gives "a", "" and "b", and an empty text gives no lines.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a further newline the end is npos, and substr then takes the rest of the text.
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The options struct a host hands in: not NULL, and of the size this ectally knows.
template <class Options>
const Options& require_options(const Options* options, const char* call) {
  // The pointer is checked before the size is read through it, which relies on refuse leaving by
  // an exception. What comes back is the host's own struct and not a copy, so it must stay
  // unchanged during the call.
  if (options == nullptr)
    steps::refuse(ECTALLY_E_NULL_ARGUMENT, std::string(call) + ": options is NULL");
  if (options->size != sizeof(Options))
    steps::refuse(ECTALLY_E_ARGUMENT, std::string(call) + ": options.size is " +
                                          std::to_string(options->size) + ", not sizeof " +
                                          std::to_string(sizeof(Options)) +
                                          " of the options this ectally knows");
  return *options;
}

}  // namespace
}  // namespace ectally

using ectally::require_text;
using ectally::Text;

namespace ectally::calls {

// The functions of this namespace take the context as an argument, so the same boundary serves
// whoever runs a step; the exported functions below pass kHost. A call with no text to return goes
// through quiet_step_call, one with a text through step_call.
ectally_status election_new(const steps::Context& context, const char* folder, int32_t option_count,
                            const char* label, ectally_error* error) {
  return ectally::quiet_step_call("election_new", error, [&] {
    ectally::steps::new_election(context, require_text(folder, "election_new", "folder"),
                                 option_count, require_text(label, "election_new", "label"));
  });
}

ectally_status election_new_with(const steps::Context& context, const char* folder,
                                 const ectally_election_options* options, ectally_error* error) {
  return ectally::quiet_step_call("election_new_with", error, [&] {
    const std::string where = require_text(folder, "election_new_with", "folder");
    const ectally_election_options& chosen = ectally::require_options(options, "election_new_with");
    // A NULL label counts as an empty one here, whereas election_new refuses it.
    const std::string label = chosen.label == nullptr ? "" : chosen.label;
    // The threshold picks the kind of election: 5 trustees with threshold 0 make a plain one with
    // trustee_count 5, while 5 with threshold 3 go to the threshold steps. The counts themselves
    // are not checked here.
    if (chosen.threshold == 0)
      ectally::steps::new_election(context, where, chosen.option_count, label,
                                   chosen.trustee_count);
    else
      ectally::steps::threshold::new_election(context, where, chosen.option_count,
                                              chosen.trustee_count, chosen.threshold, label);
  });
}

ectally_status election_keygen(const steps::Context& context, const char* folder, int32_t trustee,
                               const char* secret_file, ectally_error* error) {
  // The trustee's number goes on unchecked; only the two texts are tested for NULL at this
  // boundary.
  return ectally::quiet_step_call("election_keygen", error, [&] {
    ectally::steps::keygen(context, require_text(folder, "election_keygen", "folder"), trustee,
                           require_text(secret_file, "election_keygen", "secret_file"));
  });
}

ectally_status election_open(const steps::Context& context, const char* folder, char** summary,
                             ectally_error* error) {
  return ectally::step_call("election_open", summary, error, [&](Text& text) {
    // The step returns a temporary string, which lives to the end of this statement, so its
    // characters are copied into the text before it goes.
    text = ectally::steps::open(context, require_text(folder, "election_open", "folder")).c_str();
  });
}

ectally_status election_open_with(const steps::Context& context, const char* folder,
                                  const ectally_open_options* options, char** summary,
                                  ectally_error* error) {
  return ectally::step_call("election_open_with", summary, error, [&](Text& text) {
    const std::string where = require_text(folder, "election_open_with", "folder");
    const ectally_open_options& chosen = ectally::require_options(options, "election_open_with");
    // Another value is refused and not read as "yes", so a field the host forgot to set does not
    // silently choose for it.
    if (chosen.close_dealing != 0 && chosen.close_dealing != 1)
      ectally::steps::refuse(ECTALLY_E_ARGUMENT,
                             "election_open_with: close_dealing must be 0 or 1, not " +
                                 std::to_string(chosen.close_dealing));
    text = ectally::steps::open(context, where, chosen.close_dealing == 1).c_str();
  });
}

ectally_status election_vote(const steps::Context& context, const char* folder, int32_t choice,
                             char** line, char** code, ectally_error* error) {
  // step_call looks after the line only. The second output is therefore checked here, and the line
  // is set to NULL as it would be by a failed step.
  if (code == nullptr) {
    if (line != nullptr) *line = nullptr;
    ectally::fill(error, ECTALLY_E_NULL_ARGUMENT, "election_vote: code is NULL");
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *code = nullptr;
  // Holds the code until the line has been handed over too: *code is set only at the very end, so
  // a failed call leaves it NULL.
  char* code_copy = nullptr;
  const ectally_status status = ectally::step_call("election_vote", line, error, [&](Text& text) {
    ectally::steps::Vote vote =
        ectally::steps::vote(context, require_text(folder, "election_vote", "folder"), choice);
    text = std::move(vote.line);
    // Copied inside the step, so that a failure to copy is handled at the boundary like any other
    // failure of the step.
    code_copy = ectally::to_c_text(Text(vote.code.c_str()));
  });
  // The line could not be handed over after the code was copied: that copy goes.
  if (status != ECTALLY_OK) {
    // Still NULL when the step failed before the code was copied.
    ectally_free(code_copy);
    return status;
  }
  *code = code_copy;
  return status;
}

ectally_status election_add(const steps::Context& context, const char* folder, const char* lines,
                            char** report, ectally_error* error) {
  // Set by the first refused line and kept outside the lambda, because refused lines do not fail
  // the step: the report has to reach the caller first. Until then its status is ECTALLY_OK.
  ectally::Verdict first_refusal;
  const ectally_status status = ectally::step_call("election_add", report, error, [&](Text& text) {
    const auto intakes = ectally::steps::add_ballots(
        context, require_text(folder, "election_add", "folder"),
        ectally::lines_of(require_text(lines, "election_add", "lines")));
    for (std::size_t i = 0; i < intakes.size(); ++i) {
      const auto& intake = intakes[i];
      if (intake.accepted) {
        text += ("accepted " + intake.code + "\n").c_str();
        continue;
      }
      // A ballot that is already in the box is no refusal: the report names the line where it
      // stands, and the status is not touched, so adding the same lines twice does no harm to the
      // result.
      if (intake.already) {
        text += ("already " + intake.code + " ballots line " + std::to_string(intake.line) + "\n")
                    .c_str();
        continue;
      }
      text += ("refused " + intake.reason + "\n").c_str();
      // Later refusals are in the report but do not replace the status and message of the first.
      if (first_refusal.status != ECTALLY_OK) continue;
      // The status is told from how the reason begins, since rfind from position 0 matches only at
      // the start. These two openings must agree with the wording of add_ballots: a reason worded
      // otherwise falls through to ECTALLY_E_INVALID.
      const bool closed = intake.reason.rfind("the ballot box is closed", 0) == 0;
      const bool proof = intake.reason.rfind("ballot proof", 0) == 0;
      first_refusal = {closed  ? ECTALLY_E_STEP
                       : proof ? ECTALLY_E_PROOF
                               : ECTALLY_E_INVALID,
                       "line " + std::to_string(i + 1) + ": " + intake.reason};
    }
  });
  // A step that failed as a whole keeps its own status. Otherwise the first refusal becomes the
  // result while *report stays filled, so the caller has a text to release even when the status is
  // not ECTALLY_OK.
  if (status != ECTALLY_OK || first_refusal.status == ECTALLY_OK) return status;
  ectally::fill(error, first_refusal.status, first_refusal.message);
  return first_refusal.status;
}

ectally_status election_close(const steps::Context& context, const char* folder, char** summary,
                              ectally_error* error) {
  return ectally::step_call("election_close", summary, error, [&](Text& text) {
    text = ectally::steps::close(context, require_text(folder, "election_close", "folder")).c_str();
  });
}

ectally_status election_decrypt(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, ectally_error* error) {
  // The secret is given as the name of its file and not as text, so the key itself does not pass
  // through this call.
  return ectally::quiet_step_call("election_decrypt", error, [&] {
    ectally::steps::decrypt(context, require_text(folder, "election_decrypt", "folder"), trustee,
                            require_text(secret_file, "election_decrypt", "secret_file"));
  });
}

ectally_status election_tally(const steps::Context& context, const char* folder, char** counts,
                              ectally_error* error) {
  return ectally::step_call("election_tally", counts, error, [&](Text& text) {
    text = ectally::steps::tally(context, require_text(folder, "election_tally", "folder")).c_str();
  });
}

ectally_status election_find(const steps::Context& context, const char* folder, const char* code,
                             char** where, ectally_error* error) {
  // Both texts must be given, and the answer is copied out of the step's temporary string within
  // the same statement.
  return ectally::step_call("election_find", where, error, [&](Text& text) {
    text = ectally::steps::find(context, require_text(folder, "election_find", "folder"),
                                require_text(code, "election_find", "code"))
               .c_str();
  });
}

ectally_status election_status(const steps::Context& context, const char* folder, char** report,
                               ectally_error* error) {
  return ectally::step_call("election_status", report, error, [&](Text& text) {
    text =
        ectally::steps::status(context, require_text(folder, "election_status", "folder")).c_str();
  });
}

ectally_status election_audit(const steps::Context& context, const char* folder, const char* line,
                              int32_t* choice, ectally_error* error) {
  // Stands until the audit has succeeded, so after a refusal the caller finds -1 and not an
  // earlier choice.
  if (choice != nullptr) *choice = -1;
  return ectally::quiet_step_call("election_audit", error, [&] {
    const std::string where = require_text(folder, "election_audit", "folder");
    const std::string text = require_text(line, "election_audit", "line");
    // Checked after the folder and the line but before the audit runs, since its result is stored
    // straight through this pointer.
    if (choice == nullptr)
      ectally::steps::refuse(ECTALLY_E_NULL_ARGUMENT, "election_audit: choice is NULL");
    *choice = ectally::steps::audit_ballot(context, where, text);
  });
}

}  // namespace ectally::calls

extern "C" {

// From here on each exported function adds nothing but the host's context: the checks, the
// clearing of outputs and the turning of refusals into statuses are done by its namesake in
// ectally::calls.
ectally_status ectally_election_new(const char* folder, int32_t option_count, const char* label,
                                    ectally_error* error) {
  return ectally::calls::election_new(ectally::calls::kHost, folder, option_count, label, error);
}

ectally_status ectally_election_new_with(const char* folder,
                                         const ectally_election_options* options,
                                         ectally_error* error) {
  return ectally::calls::election_new_with(ectally::calls::kHost, folder, options, error);
}

ectally_status ectally_election_keygen(const char* folder, int32_t trustee, const char* secret_file,
                                       ectally_error* error) {
  return ectally::calls::election_keygen(ectally::calls::kHost, folder, trustee, secret_file,
                                         error);
}

ectally_status ectally_election_open(const char* folder, char** summary, ectally_error* error) {
  return ectally::calls::election_open(ectally::calls::kHost, folder, summary, error);
}

ectally_status ectally_election_open_with(const char* folder, const ectally_open_options* options,
                                          char** summary, ectally_error* error) {
  return ectally::calls::election_open_with(ectally::calls::kHost, folder, options, summary, error);
}

// Also the second half of ectally_election_vote_typed, which reads the typed choice first and then
// votes through this call.
ectally_status ectally_election_vote(const char* folder, int32_t choice, char** line, char** code,
                                     ectally_error* error) {
  return ectally::calls::election_vote(ectally::calls::kHost, folder, choice, line, code, error);
}

// Refused lines give a status other than ECTALLY_OK together with a report, so the host should
// read and release the report in both cases.
ectally_status ectally_election_add(const char* folder, const char* lines, char** report,
                                    ectally_error* error) {
  return ectally::calls::election_add(ectally::calls::kHost, folder, lines, report, error);
}

ectally_status ectally_election_audit(const char* folder, const char* line, int32_t* choice,
                                      ectally_error* error) {
  return ectally::calls::election_audit(ectally::calls::kHost, folder, line, choice, error);
}

ectally_status ectally_election_close(const char* folder, char** summary, ectally_error* error) {
  return ectally::calls::election_close(ectally::calls::kHost, folder, summary, error);
}

ectally_status ectally_election_decrypt(const char* folder, int32_t trustee,
                                        const char* secret_file, ectally_error* error) {
  return ectally::calls::election_decrypt(ectally::calls::kHost, folder, trustee, secret_file,
                                          error);
}

ectally_status ectally_election_tally(const char* folder, char** counts, ectally_error* error) {
  return ectally::calls::election_tally(ectally::calls::kHost, folder, counts, error);
}

ectally_status ectally_election_find(const char* folder, const char* code, char** where,
                                     ectally_error* error) {
  return ectally::calls::election_find(ectally::calls::kHost, folder, code, where, error);
}

ectally_status ectally_election_status(const char* folder, char** report, ectally_error* error) {
  return ectally::calls::election_status(ectally::calls::kHost, folder, report, error);
}

}  // extern "C"
