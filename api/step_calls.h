#pragma once
// The calls of ectally_election.h and ectally_threshold.h with the context their steps run in:
// the exported calls hand kHost (advice for a host, which names the C calls), the command line
// its own (advice naming the commands). Statuses, messages and results are the exported calls'.

#include "ectally_election.h"
#include "ectally_threshold.h"
#include "steps/advice.h"

namespace ectally::calls {

inline constexpr steps::Context kHost{steps::Advice::kCalls};

ectally_status election_new(const steps::Context& context, const char* folder, int32_t option_count,
                            const char* label, ectally_error* error);
ectally_status election_new_with(const steps::Context& context, const char* folder,
                                 const ectally_election_options* options, ectally_error* error);
ectally_status election_keygen(const steps::Context& context, const char* folder, int32_t trustee,
                               const char* secret_file, ectally_error* error);
ectally_status election_open(const steps::Context& context, const char* folder, char** summary,
                             ectally_error* error);
ectally_status election_open_with(const steps::Context& context, const char* folder,
                                  const ectally_open_options* options, char** summary,
                                  ectally_error* error);
ectally_status election_vote(const steps::Context& context, const char* folder, int32_t choice,
                             char** line, char** code, ectally_error* error);
ectally_status election_add(const steps::Context& context, const char* folder, const char* lines,
                            char** report, ectally_error* error);
ectally_status election_close(const steps::Context& context, const char* folder, char** summary,
                              ectally_error* error);
ectally_status election_decrypt(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, ectally_error* error);
ectally_status election_tally(const steps::Context& context, const char* folder, char** counts,
                              ectally_error* error);
ectally_status election_find(const steps::Context& context, const char* folder, const char* code,
                             char** where, ectally_error* error);
ectally_status election_status(const steps::Context& context, const char* folder, char** report,
                               ectally_error* error);
ectally_status threshold_new(const steps::Context& context, const char* folder,
                             int32_t option_count, int32_t trustee_count, int32_t threshold,
                             const char* label, ectally_error* error);
ectally_status threshold_commit(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, ectally_error* error);
ectally_status threshold_reveal(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, ectally_error* error);
ectally_status threshold_shares(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, char** summary, ectally_error* error);
ectally_status threshold_check_shares(const steps::Context& context, const char* folder,
                                      int32_t trustee, const char* secret_file,
                                      int32_t complain_missing, char** summary,
                                      ectally_error* error);
ectally_status threshold_answer(const steps::Context& context, const char* folder, int32_t trustee,
                                const char* secret_file, char** summary, ectally_error* error);

// The audited ballots' intake (steps/ballot_audit.h) as a call: `line` is the ballot's line,
// one space and its audit text; `*choice` is the choice it opens to, -1 when refused.
ectally_status election_audit(const steps::Context& context, const char* folder, const char* line,
                              int32_t* choice, ectally_error* error);

}  // namespace ectally::calls
