/*
 * ectally's ballot audit: the voter's check of the device that made a ballot. The device
 * commits to a ballot (shown by its ballot code); the voter then casts it or audits it. An
 * audited ballot is published with its audit text, which opens it: the choice (in decimal, 0
 * when no option is marked) and each option's r (canonical radix-64 below n), separated by
 * single spaces. Any other device then recomputes every pair (r*g, r*Y + m*g) and sees what
 * the ballot encrypted; an audited ballot is never counted, and the voter makes a fresh one.
 *
 * The conventions of ectally_safe.h hold here: text arguments NUL-terminated and not NULL
 * (but for `election_id`), `error` optional, no state kept, calls on different threads at
 * once. `election_id` is a version-2 record's election id (ectally_proof.h): the ballot proof
 * is then version 2's, as ectally_enc_proved_v2 makes it; NULL selects version 1's.
 */
#ifndef ECTALLY_AUDIT_H
#define ECTALLY_AUDIT_H

#include <stdint.h>

#include "ectally_safe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ectally_enc_audited: a ballot exactly as ectally_enc_proved (or, with an election id,
 * ectally_enc_proved_v2) makes it, with its proof, and the
 * audit text that opens it in `audit`. `audit` holds the ballot's opening, as secret as the
 * choice until the voter audits: release it with ectally_free, which wipes it, and show it
 * only for a ballot that is audited, never for one that is cast. Arguments and statuses as
 * ectally_enc_proved; all three results are handed over, or none. An election id that is not
 * 64 lower-case hexadecimal digits is refused with ECTALLY_E_INVALID.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_enc_audited(const char* params, const char* election_id,
                                               const char* joint_key, int32_t choice,
                                               int32_t option_count, char** ballot, char** proof,
                                               char** audit, ectally_error* error);

/* ectally_audit_ballot: ECTALLY_OK when `ballot_line` (the ballot, one space, its proof: the
 * ballot's line in a record's ballots file) holds a ballot proof in the election of `params`,
 * `election_id`, `joint_key` and `option_count`, and `audit` opens it: every option's pair is the
 * one its r and the choice give. `choice` then receives the option the ballot marks (0 for none);
 * on failure it receives -1. A text that the writers never produce is refused with
 * ECTALLY_E_INVALID, a ballot proof that fails or an audit text that does not open the ballot
 * with ECTALLY_E_PROOF, each naming the token or the option.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_audit_ballot(const char* params, const char* election_id,
                                                const char* joint_key, const char* ballot_line,
                                                const char* audit, int32_t option_count,
                                                int32_t* choice, ectally_error* error);

#ifdef __cplusplus
}
#endif

#endif /* ECTALLY_AUDIT_H */
