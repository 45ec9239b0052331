// The calls of ectally_threshold.h: each runs one step of the dealing on the safe calls'
// boundary.
#include "api/call_arguments.h"
#include "api/step_call.h"
#include "api/step_calls.h"
#include "ectally_threshold.h"
#include "steps/threshold_steps.h"

using ectally::require_text;
using ectally::Text;
namespace threshold = ectally::steps::threshold;

namespace ectally::calls {

// Answers with a status alone. The three counts go on as given: no range is checked here, so a bad
// one is the step's to refuse.
ectally_status threshold_new(const steps::Context& context, const char* folder,
                             int32_t option_count, int32_t trustee_count, int32_t threshold,
                             const char* label, ectally_error* error) {
  // The texts are required inside the lambda because only there does a throw meet the catch ladder
  // and become a status. Capturing by reference holds, since the step has run by the time the call
  // returns.
  return ectally::quiet_step_call("threshold_new", error, [&] {
    // Name lookup before `::` passes over variables, so `threshold::` is the namespace alias
    // although a parameter has the same name; the bare `threshold` below is the number. Three
    // int32_t arguments stand in a row, and a swapped pair would still compile.
    threshold::new_election(context, require_text(folder, "threshold_new", "folder"), option_count,
                            trustee_count, threshold,
                            require_text(label, "threshold_new", "label"));
  });
}

// `error` may be null. When given, it is reset to ECTALLY_OK and an empty message before the step
// runs, so nothing of an earlier call stays in it.
ectally_status threshold_commit(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, ectally_error* error) {
  // The routine name heads the messages, as in "threshold_commit: Out of space", and has to match
  // the one given to require_text.
  return ectally::quiet_step_call("threshold_commit", error, [&] {
    threshold::commit(context, require_text(folder, "threshold_commit", "folder"), trustee,
                      require_text(secret_file, "threshold_commit", "secret_file"));
  });
}

// The signature equals threshold_commit's, so the compiler would not notice the two being
// exchanged.
ectally_status threshold_reveal(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, ectally_error* error) {
  return ectally::quiet_step_call("threshold_reveal", error, [&] {
    threshold::reveal(context, require_text(folder, "threshold_reveal", "folder"), trustee,
                      require_text(secret_file, "threshold_reveal", "secret_file"));
  });
}

// A null `summary` is refused before the step runs, so the folder is left untouched. Otherwise
// `*summary` is null until the step has succeeded.
ectally_status threshold_shares(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, char** summary, ectally_error* error) {
  return ectally::step_call("threshold_shares", summary, error, [&](Text& text) {
    // The string returned by the step lives to the end of the full expression, so the pointer from
    // c_str() is still good while `text` is assigned.
    text = threshold::shares(context, require_text(folder, "threshold_shares", "folder"), trustee,
                             require_text(secret_file, "threshold_shares", "secret_file"))
               .c_str();
  });
}

ectally_status threshold_check_shares(const steps::Context& context, const char* folder,
                                      int32_t trustee, const char* secret_file,
                                      int32_t complain_missing, char** summary,
                                      ectally_error* error) {
  return ectally::step_call("threshold_check_shares", summary, error, [&](Text& text) {
    // Tested before the step is called, since the `== 1` below would quietly take 2 for 0. With 2
    // the message reads "threshold_check_shares: complain_missing 2: must be 0 or 1".
    if (complain_missing != 0 && complain_missing != 1)
      ectally::steps::refuse(ECTALLY_E_ARGUMENT, "threshold_check_shares: complain_missing " +
                                                     std::to_string(complain_missing) +
                                                     ": must be 0 or 1");
    text = threshold::check_shares(
               context, require_text(folder, "threshold_check_shares", "folder"), trustee,
               require_text(secret_file, "threshold_check_shares", "secret_file"),
               complain_missing == 1)
               .c_str();
  });
}

// If memory runs out while the finished text is being copied, the call fails with `*summary` null,
// yet nothing here undoes what the step has done.
ectally_status threshold_answer(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, char** summary, ectally_error* error) {
  return ectally::step_call("threshold_answer", summary, error, [&](Text& text) {
    text = threshold::answer(context, require_text(folder, "threshold_answer", "folder"), trustee,
                             require_text(secret_file, "threshold_answer", "secret_file"))
               .c_str();
  });
}

}  // namespace ectally::calls

extern "C" {

// The exported calls add only kHost, so that advice names the C calls. They need no catch of their
// own: safe_call, beneath them all, is noexcept.
ectally_status ectally_threshold_new(const char* folder, int32_t option_count,
                                     int32_t trustee_count, int32_t threshold, const char* label,
                                     ectally_error* error) {
  return ectally::calls::threshold_new(ectally::calls::kHost, folder, option_count, trustee_count,
                                       threshold, label, error);
}

ectally_status ectally_threshold_commit(const char* folder, int32_t trustee,
                                        const char* secret_file, ectally_error* error) {
  return ectally::calls::threshold_commit(ectally::calls::kHost, folder, trustee, secret_file,
                                          error);
}

ectally_status ectally_threshold_reveal(const char* folder, int32_t trustee,
                                        const char* secret_file, ectally_error* error) {
  return ectally::calls::threshold_reveal(ectally::calls::kHost, folder, trustee, secret_file,
                                          error);
}

// On success the text at `*summary` belongs to the caller, who releases it with ectally_free.
ectally_status ectally_threshold_shares(const char* folder, int32_t trustee,
                                        const char* secret_file, char** summary,
                                        ectally_error* error) {
  return ectally::calls::threshold_shares(ectally::calls::kHost, folder, trustee, secret_file,
                                          summary, error);
}

// `complain_missing` stays an int32_t all the way down: made a bool here, 2 would become true and
// escape the range check.
ectally_status ectally_threshold_check_shares(const char* folder, int32_t trustee,
                                              const char* secret_file, int32_t complain_missing,
                                              char** summary, ectally_error* error) {
  return ectally::calls::threshold_check_shares(ectally::calls::kHost, folder, trustee, secret_file,
                                                complain_missing, summary, error);
}

ectally_status ectally_threshold_answer(const char* folder, int32_t trustee,
                                        const char* secret_file, char** summary,
                                        ectally_error* error) {
  return ectally::calls::threshold_answer(ectally::calls::kHost, folder, trustee, secret_file,
                                          summary, error);
}

}  // extern "C"
