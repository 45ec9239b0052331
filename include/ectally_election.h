/*
 * ectally's election steps: a whole election on its record folder (the layout of README.md),
 * for operators and back ends that should not assemble the record by hand. The command line's
 * `ectally election`, `ectally trustee`, `ectally vote` and `ectally ballot-box` words and the
 * Python package's Election run these calls.
 *
 * The order of the steps: new, then keygen for each trustee, open, then ballots (vote, add),
 * close, decrypt for each trustee, tally. Every file of the record is written under a
 * temporary name, flushed and renamed into place, so a step that is stopped at any moment
 * leaves the files it wrote whole or absent; the last file a step writes marks it done. A step
 * that is done already, or whose earlier steps are not, is refused with ECTALLY_E_STEP and
 * changes nothing. Ballots are appended under a lock on the `ballots` file, so many processes
 * may add at once.
 *
 * Secrets stay out of the record: a trustee's secret line goes to a file of its own, created
 * with mode 0600 and never over an existing file, and such a file is read only when its group
 * and others may neither read nor write it. No message names a secret or a choice.
 *
 * The conventions of ectally_safe.h hold: text arguments NUL-terminated and not NULL, results
 * released with ectally_free, `error` optional. A failure's message names the file, the line
 * and the token when it is about one. Besides those listed, every call may return
 * ECTALLY_E_READ (a file or folder that cannot be read or written, with the system's reason).
 */
#ifndef ECTALLY_ELECTION_H
#define ECTALLY_ELECTION_H

#include <stddef.h>
#include <stdint.h>

#include "ectally_safe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ectally_election_new: a new election of `option_count` options (1 to 100000) in `folder`
 * (made when missing): its parameters and option count, and `label` (may be empty) in a
 * `label` file. A folder that exists and holds anything (a file or a folder) is refused with
 * ECTALLY_E_ARGUMENT, naming what it holds, and nothing is written; only what a stopped
 * ectally_election_new left there is taken over. The election id is drawn from the operating
 * system's entropy source.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_STEP, ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_new(const char* folder, int32_t option_count,
                                                const char* label, ectally_error* error);

/* The options of ectally_election_new_with. Set `size` to sizeof(ectally_election_options): a
 * later ectally that adds a field reads it only when `size` covers it, so a host built
 * against this header keeps its meaning.
 *   option_count   1 to 100000
 *   label          may be NULL or empty: no `label` file
 *   trustee_count  0: no count declared, the election opens with the keys there are (as
 *                  ectally_election_new); 1 to 1000: written in `trustee-count`, keygen
 *                  refuses a trustee above it and ectally_election_open waits for every key
 *   threshold      0: every trustee decrypts; 1 to trustee_count: an election that any
 *                  `threshold` of its trustees decrypt (as ectally_threshold_new) */
typedef struct ectally_election_options {
  size_t size;
  int32_t option_count;
  const char* label;
  int32_t trustee_count;
  int32_t threshold;
} ectally_election_options;

/* ectally_election_new_with: a new election in `folder` (made when missing) as `options`
 * says; its record is of version 2. A trustee of an election that every trustee decrypts
 * keeps the only copy of its secret: one lost, the election can never be counted.
 * A folder that holds anything is refused as by ectally_election_new.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT (a field out of range, or `size` not
 * sizeof(ectally_election_options), or a folder that holds anything), ECTALLY_E_NULL_ARGUMENT,
 * ECTALLY_E_STEP, ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_new_with(const char* folder,
                                                     const ectally_election_options* options,
                                                     ectally_error* error);

/* ectally_election_keygen: trustee `trustee`'s proved key share: trustee-K.public and
 * trustee-K.key-proof in the record, the secret line in the new file `secret_file` (outside
 * the record). Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_INVALID (a record file
 * that does not hold, such as a damaged option-count), ECTALLY_E_STEP, ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_keygen(const char* folder, int32_t trustee,
                                                   const char* secret_file, ectally_error* error);

/* ectally_election_open: the joint key of trustees 1 to N, every key proof checked; the ballot
 * box is then open. `summary` says what was done. The same as ectally_election_open_with with
 * close_dealing 0.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_PROOF, ECTALLY_E_STEP. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_open(const char* folder, char** summary,
                                                 ectally_error* error);

/* The options of ectally_election_open_with; `size` as in ectally_election_options.
 *   close_dealing  0: an election of any t of n trustees opens only once every trustee's
 *                  round of the dealing is done (commit, reveal, shares, check-shares and the
 *                  answer to each complaint against it), and the refusal names each trustee
 *                  due and what it runs; 1: the round is over, and the trustees who have not
 *                  finished are left out (the `left-out` file), so that every qualified
 *                  trustee can decrypt. Still refused when fewer than t would be qualified. An
 *                  election that every trustee decrypts takes only 0. */
typedef struct ectally_open_options {
  size_t size;
  int32_t close_dealing;
} ectally_open_options;

/* ectally_election_open_with: ectally_election_open as `options` says; `summary` says what was
 * done and which trustees were left out. An election with a `trustee-count` opens only with
 * every one of its keys. Statuses: those of ectally_election_open, ECTALLY_E_ARGUMENT,
 * ECTALLY_E_NULL_ARGUMENT. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_open_with(const char* folder,
                                                      const ectally_open_options* options,
                                                      char** summary, ectally_error* error);

/* ectally_election_vote: a ballot for `choice` with its proof, as one line "BALLOT PROOF"
 * without a line feed, in `line`, and its ballot code in `code`. Nothing is written: the line
 * goes to the box with ectally_election_add. A choice outside 1 to the option count is
 * refused (the message says what a choice must be, never what it was).
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT (the choice), ECTALLY_E_INVALID (a record file that
 * does not hold), ECTALLY_E_STEP, ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_vote(const char* folder, int32_t choice, char** line,
                                                 char** code, ectally_error* error);

/* ectally_election_add: the ballot box's intake. `lines` holds ballot lines ("BALLOT PROOF"),
 * each ended by a line feed (the last may lack it). Each is checked (strict form, its proof,
 * not in the box already, not in the record's `audited` file, whose ballots voters opened)
 * and the ones that hold are appended at once, all of them or, when the disk fails, none (the
 * box is cut back; the call fails with ECTALLY_E_READ and no report). `report` receives one
 * line per ballot line: "accepted CODE", "already CODE ballots line N" for a line that is in
 * the box byte for byte already (nothing is written; another line with the same ballot is
 * refused), or "refused REASON". ECTALLY_OK when every line was accepted or already there;
 * otherwise the status of the first refusal, with its reason, and the report is handed back
 * all the same.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_PROOF, ECTALLY_E_STEP. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_add(const char* folder, const char* lines,
                                                char** report, ectally_error* error);

/* ectally_election_audit: the intake of an audited ballot. `line` is the ballot's line
 * ("BALLOT PROOF", as ectally_election_vote or ectally_enc_audited makes it), one space and
 * its audit text, without a line feed. Once its proof holds and the audit text opens it, the
 * line is appended to the record's `audited` file and flushed to the disk, and `choice`
 * receives the option it marks (0 for none); on failure `choice` receives -1 and nothing is
 * written. The check and the append hold the lock of ectally_election_add, so a ballot is
 * never cast and audited at once: a ballot the box holds is refused ("the same ballot as
 * ballots line N: ..."), and ectally_election_add refuses a ballot that was audited. A line
 * that the writers never produce is refused with ECTALLY_E_INVALID, a ballot proof that fails
 * or an audit text that does not open the ballot with ECTALLY_E_PROOF, each naming the token
 * or the option.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID (the line, a ballot the box holds, or a record file
 * that does not hold), ECTALLY_E_PROOF, ECTALLY_E_STEP (an election not open),
 * ECTALLY_E_NULL_ARGUMENT. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_audit(const char* folder, const char* line,
                                                  int32_t* choice, ectally_error* error);

/* ectally_election_close: refuses further ballots and writes the aggregate of the box; a box
 * that holds a ballot twice is refused (ECTALLY_E_INVALID, naming both lines) and stays open.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_STEP. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_close(const char* folder, char** summary,
                                                  ectally_error* error);

/* ectally_election_decrypt: trustee `trustee`'s partial decryption of the aggregate and its
 * proof, with the secret line in `secret_file`; refused when that secret is not the trustee's.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_INVALID, ECTALLY_E_STEP,
 * ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_decrypt(const char* folder, int32_t trustee,
                                                    const char* secret_file, ectally_error* error);

/* ectally_election_tally: the counts from every trustee's checked partial decryption, searched
 * up to the number of ballots, written to `tally` and handed back in `counts`. The record is
 * then complete. Statuses: ECTALLY_OK, ECTALLY_E_INVALID (a record file that does not hold),
 * ECTALLY_E_PROOF, ECTALLY_E_STEP. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_tally(const char* folder, char** counts,
                                                  ectally_error* error);

/* ectally_election_find: where the ballot of ballot code `code` is in the box ("ballots line
 * N"). A code of no ballot in the box is ECTALLY_E_ARGUMENT.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_INVALID (a record file that does not
 * hold), ECTALLY_E_STEP. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_find(const char* folder, const char* code, char** where,
                                                 ectally_error* error);

/* ectally_election_status: which steps are done, what is missing and what to run next, one
 * line each. A folder with no election in it is no failure: the report says so. A record that
 * cannot be read as one is refused as the steps refuse it.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID (a record file that does not hold), ECTALLY_E_STEP (a
 * trustee's key missing though a later trustee's is there). */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_status(const char* folder, char** report,
                                                   ectally_error* error);

/* ectally_election_vote_typed: ectally_election_vote for the choice as the voter typed it,
 * typed[0..size) (not NUL-terminated; NULL when size is 0), read as `ectally vote` reads its
 * standard input: one line of decimal digits, 1 to the option count without leading zeros,
 * ended by a line feed (or CR LF) or by the end of the text. The text is read without a branch
 * or a memory index on its bytes, and the choice never leaves the library; the caller wipes
 * its copy of the text. `source` names where the text came from, for the refusal: "SOURCE
 * line 1: not a choice (a whole number from 1 to N)", or "SOURCE: more than one line; the
 * choice is one line, a whole number from 1 to N" when anything follows the first line feed;
 * neither says what was typed. A folder that cannot be read, an election not open or a
 * closed box is refused before the text is looked at, as ectally_election_vote refuses it.
 * Statuses: those of ectally_election_vote, ECTALLY_E_NULL_ARGUMENT. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_vote_typed(const char* folder, const char* source,
                                                       const unsigned char* typed, size_t size,
                                                       char** line, char** code,
                                                       ectally_error* error);

#ifdef __cplusplus
}
#endif

#endif /* ECTALLY_ELECTION_H */
