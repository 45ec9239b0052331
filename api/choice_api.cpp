// The vote of a choice as the voter typed it: the typed text is read by the masked reader of
// the command line's vote, so a host never turns the choice into a number of its own.
#include <cstdint>
#include <string>

#include "api/call_arguments.h"
#include "api/step_call.h"
#include "api/step_calls.h"
#include "base/choice_text.h"
#include "base/wipe.h"
#include "ectally_election.h"
#include "steps/election_steps.h"

extern "C" ectally_status ectally_election_vote_typed(const char* folder, const char* source,
                                                      const unsigned char* typed, size_t size,
                                                      char** line, char** code,
                                                      ectally_error* error) {
  std::int32_t choice = 0;
  const ectally_status read = ectally::quiet_step_call("election_vote", error, [&] {
    const std::string where = ectally::require_text(folder, "election_vote", "folder");
    const std::string named = ectally::require_text(source, "election_vote", "source");
    if (typed == nullptr && size != 0)
      ectally::steps::refuse(ECTALLY_E_NULL_ARGUMENT, "election_vote: typed is NULL");
    // A closed box or a wrong folder is said before anything about the choice.
    const std::int32_t options = ectally::steps::vote_options(ectally::calls::kHost, where);
    const ectally::ct::TypedChoice typed_as =
        ectally::ct::read_typed_choice(typed, size, false, options, choice);
    if (typed_as != ectally::ct::TypedChoice::kChoice)
      ectally::steps::refuse(ECTALLY_E_ARGUMENT,
                             ectally::ct::typed_choice_refusal(typed_as, named, options));
  });
  if (read != ECTALLY_OK) {
    if (line != nullptr) *line = nullptr;
    if (code != nullptr) *code = nullptr;
    return read;
  }
  const ectally_status status = ectally_election_vote(folder, choice, line, code, error);
  ectally::field::wipe(&choice, sizeof choice);
  return status;
}
