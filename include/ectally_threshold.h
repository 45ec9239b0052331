/*
 * ectally's election of any t of n trustees: the steps of ectally_election.h for an election
 * whose joint secret is dealt among n trustees so that any t of them decrypt (README.md, "Any
 * t of n trustees"). The command line's `ectally election new --trustees N --threshold T` and
 * `ectally trustee commit|reveal|shares|check-shares|answer` and the Python package's Election
 * run these calls.
 *
 * The order of the steps: ectally_threshold_new; then every trustee commits, every trustee
 * reveals, every trustee sends its shares, every trustee checks the shares sent to it
 * (complaining of those that fail) and every trustee answers the complaints against it. Then
 * ectally_election_open judges the dealing, writes the qualified set and their joint key, and
 * the election runs as ectally_election.h says: ballots, close, ectally_election_decrypt by
 * any t qualified trustees, and ectally_election_tally, which combines the first t partial
 * decryptions by index whose proofs hold. A step out of this order is refused with
 * ECTALLY_E_STEP and changes nothing. Open waits until every trustee's round is done, naming
 * the trustees due; ectally_election_open_with with close_dealing 1 opens once the round is
 * over without the trustees who have not finished (ectally_election.h).
 *
 * A trustee's secret file is the only copy of its secret: a trustee that loses it can neither
 * finish the dealing nor decrypt, and the election is counted while `threshold` qualified
 * trustees keep theirs. A step given a secret file that is not there says so.
 *
 * A trustee's secret file (mode 0600, outside the record, never overwritten by another) holds
 * its secret line and polynomial from commit on, the shares sent to it once checked, and only
 * its secret line and its share of the joint secret once it has decrypted; each time it is
 * replaced, the old file's bytes are overwritten. No message names a secret.
 *
 * The conventions of ectally_election.h hold; every call may also return ECTALLY_E_READ.
 */
#ifndef ECTALLY_THRESHOLD_H
#define ECTALLY_THRESHOLD_H

#include <stdint.h>

#include "ectally_safe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ectally_threshold_new: a new election of `option_count` options (1 to 100000) in `folder`
 * (made when missing) for `trustee_count` trustees (1 to 1000), any `threshold` of whom
 * (1 to trustee_count) decrypt; its record is of version 2. `label` may be empty. A folder
 * that holds anything is refused as by ectally_election_new.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_STEP, ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_threshold_new(const char* folder, int32_t option_count,
                                                 int32_t trustee_count, int32_t threshold,
                                                 const char* label, ectally_error* error);

/* ectally_threshold_commit: trustee `trustee`'s proved key share and polynomial, kept in the new
 * file `secret_file`; only trustee-K.commitment-hash goes into the record.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_INVALID (a record file that does not
 * hold, such as a damaged threshold), ECTALLY_E_STEP, ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_threshold_commit(const char* folder, int32_t trustee,
                                                    const char* secret_file, ectally_error* error);

/* ectally_threshold_reveal: once every trustee has committed, the public line, key proof,
 * commitments and commitment proofs of the commit, checked against its hash.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_INVALID, ECTALLY_E_STEP. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_threshold_reveal(const char* folder, int32_t trustee,
                                                    const char* secret_file, ectally_error* error);

/* ectally_threshold_shares: once every trustee has revealed, the share for each other trustee L
 * sealed to L's key, in trustee-K.share-for-L. `summary` says what was done.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_INVALID, ECTALLY_E_STEP,
 * ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_threshold_shares(const char* folder, int32_t trustee,
                                                    const char* secret_file, char** summary,
                                                    ectally_error* error);

/* ectally_threshold_check_shares: trustee `trustee` opens and checks each share sent to it
 * against its dealer's commitments; it keeps the good ones in its secret file and writes
 * trustee-L.complaint-K ("missing" or "invalid") against each dealer K of another.
 * While a dealer has not written trustee-K.share-for-L, the call is refused with
 * ECTALLY_E_STEP, naming the missing files, and nothing is written: a complaint of a missing
 * share is answered by the share in clear. Once the share round is over (the dealers who
 * have not sent a share will not), `complain_missing` 1 writes "missing" against each of
 * them; 0 waits for every share. Last, trustee-L.shares-checked marks the check done for
 * ectally_election_open and status; a trustee whose secret file says its shares were checked
 * while the record lacks the mark (checked by an earlier ectally) gets the mark alone.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_INVALID, ECTALLY_E_STEP. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_threshold_check_shares(const char* folder, int32_t trustee,
                                                          const char* secret_file,
                                                          int32_t complain_missing, char** summary,
                                                          ectally_error* error);

/* ectally_threshold_answer: trustee `trustee` publishes, in trustee-K.reveal-L, the share of each
 * trustee L that complained of it. Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT,
 * ECTALLY_E_INVALID, ECTALLY_E_STEP. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_threshold_answer(const char* folder, int32_t trustee,
                                                    const char* secret_file, char** summary,
                                                    ectally_error* error);

#ifdef __cplusplus
}
#endif

#endif /* ECTALLY_THRESHOLD_H */
