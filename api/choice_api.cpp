// The vote of a choice as the voter typed it: the typed text is read by the masked reader of
// the command line's vote, so a host never turns the choice into a number of its own.
#include <cstdint>
#include <string>

#include "api/call_arguments.h"
#include "api/step_call.h"
#include "api/step_calls.h"
#include "base/choice_text.h"
#include "base/constant_time.h"
#include "base/wipe.h"
#include "ectally_election.h"
#include "steps/election_steps.h"

namespace ectally {
namespace {

// The choice in typed[0..size), or a refusal that says what a choice must be (never what was
// typed). Whether a byte follows the first line feed, and whether the text is a choice in
// range, are all that is declassified.
std::int32_t typed_choice(const unsigned char* typed, std::size_t size, const std::string& source,
                          std::int32_t options) {
  std::uint32_t ended = 0;  // all ones from the first line feed on
  std::uint32_t after = 0;  // all ones when a byte follows it
  for (std::size_t i = 0; i < size; ++i) {
    after |= ended;
    ended |= ct::in_range(typed[i], '\n', '\n');
  }
  ct::declassify(&after, sizeof after);
  const std::string asked = "a whole number from 1 to " + std::to_string(options);
  if (after != 0)
    steps::refuse(ECTALLY_E_ARGUMENT,
                  source + ": more than one line; the choice is one line, " + asked);
  std::uint32_t is_choice = 0;
  auto choice = static_cast<std::int32_t>(ct::choice_of_text(typed, size, is_choice));
  std::uint32_t is_option = is_choice & ct::in_range_32(choice, 1, options);
  ct::declassify(&is_option, sizeof is_option);
  if (is_option == 0) {
    field::wipe(&choice, sizeof choice);
    steps::refuse(ECTALLY_E_ARGUMENT, source + " line 1: not a choice (" + asked + ")");
  }
  return choice;
}

}  // namespace
}  // namespace ectally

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
    choice = ectally::typed_choice(typed, size, named, options);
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
