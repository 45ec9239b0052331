/*
 * ectally's proofs: a verifiable election. Beside the unchanged artifacts, each trustee
 * publishes a proof of its key share and of its partial decryption, and each voter a proof of
 * the ballot; anyone can then check a whole election record with ectally_verify_record (or
 * `ectally verify FOLDER`).
 *
 * What is proved (non-interactive zero-knowledge proofs, strong Fiat-Shamir):
 * - key share: the trustee knows x1 with A1 = x1*g, and A2 and A3 have one discrete log to g
 *   and h. Without it, the last trustee to publish could choose A1 = x'*g minus the others' A1
 *   and open every ballot alone. Text: "c s c' s'".
 * - ballot: each option's pair encrypts 0 or 1 under the joint point Y, and so does the sum of
 *   all options' pairs, so a ballot adds at most 1 to one option. Text: "c0 c1 s0 s1" for each
 *   option, then four more for the sum.
 * - partial decryption: each entry D_i = -(x1*C1_i) uses the x1 of the trustee's A1.
 *   Text: "c s" for each option.
 * Scalars are canonical radix-64 integers below the group order, separated by single spaces.
 * A challenge is SHA-512 of its input read as a big-endian integer modulo the group order; the
 * input is an ASCII tag, then for each item one space and the item's canonical text, and it
 * names the election (the parameter string's four tokens; Y and the option count for ballots
 * and partial decryptions), the whole statement, then the commitments. README.md gives every
 * input item by item.
 *
 * The conventions of ectally_safe.h hold for every call here: text arguments NUL-terminated
 * and not NULL, results in out parameters released with ectally_free, NULL in every out
 * parameter on failure, `error` optional, no state kept, calls on different threads at once.
 * Inputs are read strictly, as ectally_check reads them: an artifact that the writers never
 * produce is refused with ECTALLY_E_INVALID, naming its token. A proof that does not hold gives
 * ECTALLY_E_PROOF, naming the option or the part that fails. As there, each call lists its
 * statuses beside ECTALLY_E_NULL_ARGUMENT, ECTALLY_E_OUT_OF_MEMORY and ECTALLY_E_INTERNAL, and
 * the compiler warns when a status is dropped.
 */
#ifndef ECTALLY_PROOF_H
#define ECTALLY_PROOF_H

#include <stddef.h>
#include <stdint.h>

#include "ectally_safe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ectally_keygen_proved: a trustee's key share exactly as keygen writes it (public line, line
 * feed, secret line) in `share`, and its key proof in `proof`. `share` holds the secret: release
 * it with ectally_free.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ENTROPY, ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_keygen_proved(const char* params, char** share, char** proof,
                                                 ectally_error* error);

/* ectally_verify_key: ECTALLY_OK when `proof` is a key proof of `public_line` (A1 A2 A3) in the
 * election of `params`.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_key(const char* params, const char* public_line,
                                              const char* proof, ectally_error* error);

/* ectally_combpk_checked: the joint key, as combpk, of trustees' public lines given one per
 * line in `public_lines`, with their key proofs one per line, in the same order, in
 * `key_proofs` (a final line feed is allowed in both). A line whose proof fails is refused
 * with ECTALLY_E_PROOF, naming it by its number from 1, and so is a line whose A1 repeats an
 * earlier line's (a copy of another trustee's key, whose proof holds too), naming both.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_PROOF, ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_combpk_checked(const char* params, const char* public_lines,
                                                  const char* key_proofs, char** result,
                                                  ectally_error* error);

/* ectally_enc_proved: a ballot exactly as enc writes it in `ballot`, and its proof in `proof`.
 * The choice steers no branch and no memory index; a choice outside 1..option_count marks no
 * option, and that ballot is proved too. option_count must be at least 1 (ECTALLY_E_ARGUMENT
 * otherwise). `joint_key` is the joint key (only its first point, Y, is used).
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_enc_proved(const char* params, const char* joint_key,
                                              int32_t choice, int32_t option_count, char** ballot,
                                              char** proof, ectally_error* error);

/* ectally_verify_ballot: ECTALLY_OK when `proof` is a ballot proof of `ballot` in this
 * election.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_ballot(const char* params, const char* joint_key,
                                                 const char* ballot, const char* proof,
                                                 int32_t option_count, ectally_error* error);

/* ectally_dec_proved: a trustee's partial decryption of `aggregate` exactly as dec writes it,
 * in `partial`, and its proof in `proof`. `secret` is the trustee's secret line (exactly as
 * keygen writes it); the parameters name A1 = x1*g. No message names any part of the secret.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_dec_proved(const char* params, const char* joint_key,
                                              const char* secret, const char* aggregate,
                                              int32_t option_count, char** partial, char** proof,
                                              ectally_error* error);

/* ectally_verify_partial: ECTALLY_OK when `proof` shows that `partial` is the partial
 * decryption of `aggregate` with the secret of the trustee whose public line is
 * `public_line`.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_partial(const char* params, const char* joint_key,
                                                  const char* public_line, const char* aggregate,
                                                  const char* partial, const char* proof,
                                                  int32_t option_count, ectally_error* error);

/* Version 2 (the record's `version` file holds "ectally-record-2"). The same statements as
 * above, with three bindings added: every challenge names the election id first; the key and
 * partial decryption proofs name the trustee's index K, so a copy of one trustee's key share or
 * partial decryption fails as another trustee's; every option's proof names the SHA-256 of its
 * whole ballot text, so an option proof taken from another ballot fails. A ballot proof carries
 * its commitments: for each option, then for the sum, "a0 b0 a1 b1 c0 s0 s1" (four point token
 * pairs, three scalars), so that many ballots can be checked at once. Key and partial proofs
 * keep version 1's text. README.md gives every challenge item by item.
 * `election_id` is the record's election id: exactly 64 lower-case hexadecimal digits
 * (ECTALLY_E_INVALID otherwise). `trustee` is the trustee's index K, from 1 (ECTALLY_E_ARGUMENT
 * below 1). Each call of either version is the call with options below (ectally_X_with) with
 * its version, election id and trustee in the options. */

/* ectally_election_id: a fresh election id in `id`: 32 bytes from the operating system's
 * entropy source, as 64 lower-case hexadecimal digits.
 * Statuses: ECTALLY_OK, ECTALLY_E_ENTROPY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_election_id(char** id, ectally_error* error);

/* ectally_keygen_proved_v2: as ectally_keygen_proved, for trustee `trustee` of the election
 * `election_id`.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_keygen_proved_v2(const char* params, const char* election_id,
                                                    int32_t trustee, char** share, char** proof,
                                                    ectally_error* error);

/* ectally_verify_key_v2: ECTALLY_OK when `proof` is trustee `trustee`'s key proof of
 * `public_line` in the election `election_id`.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_key_v2(const char* params, const char* election_id,
                                                 int32_t trustee, const char* public_line,
                                                 const char* proof, ectally_error* error);

/* ectally_combpk_checked_v2: as ectally_combpk_checked, with version-2 key proofs: the trustee
 * of the K-th line is trustee K.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_PROOF, ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_combpk_checked_v2(const char* params, const char* election_id,
                                                     const char* public_lines,
                                                     const char* key_proofs, char** result,
                                                     ectally_error* error);

/* ectally_enc_proved_v2: as ectally_enc_proved, with a version-2 ballot proof.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_enc_proved_v2(const char* params, const char* election_id,
                                                 const char* joint_key, int32_t choice,
                                                 int32_t option_count, char** ballot, char** proof,
                                                 ectally_error* error);

/* ectally_verify_ballot_v2: ECTALLY_OK when `proof` is a version-2 ballot proof of `ballot` in
 * this election. The ballot text is hashed as given (it is read strictly, so only the writer's
 * form is accepted).
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_ballot_v2(const char* params, const char* election_id,
                                                    const char* joint_key, const char* ballot,
                                                    const char* proof, int32_t option_count,
                                                    ectally_error* error);

/* ectally_dec_proved_v2: as ectally_dec_proved, for trustee `trustee` of the election
 * `election_id`. No message names any part of the secret.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_dec_proved_v2(const char* params, const char* election_id,
                                                 const char* joint_key, int32_t trustee,
                                                 const char* secret, const char* aggregate,
                                                 int32_t option_count, char** partial, char** proof,
                                                 ectally_error* error);

/* ectally_verify_partial_v2: ECTALLY_OK when `proof` shows that `partial` is trustee
 * `trustee`'s partial decryption of `aggregate` with the secret of `public_line`.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_partial_v2(const char* params, const char* election_id,
                                                     const char* joint_key, int32_t trustee,
                                                     const char* public_line, const char* aggregate,
                                                     const char* partial, const char* proof,
                                                     int32_t option_count, ectally_error* error);

/* The proving and verifying calls with options: one call for each operation, whatever the
 * version of its proofs, so that a later version or binding is a new field, not a new call.
 * The options follow the habit of ectally_safe.h: `size` first, NULL for the defaults, a size
 * that this library does not know refused with ECTALLY_E_ARGUMENT. Each call gives byte for
 * byte what the call of the chosen version above gives, with the same statuses and messages. */

/* The options of the proving and verifying calls. */
typedef struct ectally_proof_options {
  size_t size; /* sizeof(ectally_proof_options) */
  /* The version of the proofs: 1 (the default; 0 means 1 too) or 2. Any other is
   * ECTALLY_E_ARGUMENT. */
  int32_t version;
  /* Version 2: the election id, as ectally_election_id makes it. Version 1 takes none: it must
   * be NULL there (ECTALLY_E_ARGUMENT otherwise). */
  const char* election_id;
  /* Version 2, for the key and partial decryption proofs: the trustee's index K, from 1. Every
   * other call, and version 1, take none: it must be 0 there (ECTALLY_E_ARGUMENT otherwise). */
  int32_t trustee;
} ectally_proof_options;

#define ECTALLY_PROOF_OPTIONS_INIT \
  { sizeof(ectally_proof_options), 1, NULL, 0 }

/* ectally_keygen_proved_with: ectally_keygen_proved, or ectally_keygen_proved_v2 for the
 * options' election id and trustee.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_keygen_proved_with(const char* params,
                                                      const ectally_proof_options* options,
                                                      char** share, char** proof,
                                                      ectally_error* error);

/* ectally_verify_key_with: ectally_verify_key, or ectally_verify_key_v2 for the options'
 * election id and trustee.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_key_with(const char* params, const char* public_line,
                                                   const char* proof,
                                                   const ectally_proof_options* options,
                                                   ectally_error* error);

/* ectally_combpk_checked_with: ectally_combpk_checked, or ectally_combpk_checked_v2 for the
 * options' election id (the trustee of the K-th line is trustee K; the options name none).
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_combpk_checked_with(const char* params, const char* public_lines,
                                                       const char* key_proofs,
                                                       const ectally_proof_options* options,
                                                       char** result, ectally_error* error);

/* ectally_enc_proved_with: ectally_enc_proved, or ectally_enc_proved_v2 for the options'
 * election id (the options name no trustee).
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_enc_proved_with(const char* params, const char* joint_key,
                                                   int32_t choice, int32_t option_count,
                                                   const ectally_proof_options* options,
                                                   char** ballot, char** proof,
                                                   ectally_error* error);

/* ectally_verify_ballot_with: ectally_verify_ballot, or ectally_verify_ballot_v2 for the
 * options' election id (the options name no trustee).
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_ballot_with(const char* params, const char* joint_key,
                                                      const char* ballot, const char* proof,
                                                      int32_t option_count,
                                                      const ectally_proof_options* options,
                                                      ectally_error* error);

/* ectally_dec_proved_with: ectally_dec_proved, or ectally_dec_proved_v2 for the options'
 * election id and trustee. No message names any part of the secret.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_ENTROPY,
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_dec_proved_with(const char* params, const char* joint_key,
                                                   const char* secret, const char* aggregate,
                                                   int32_t option_count,
                                                   const ectally_proof_options* options,
                                                   char** partial, char** proof,
                                                   ectally_error* error);

/* ectally_verify_partial_with: ectally_verify_partial, or ectally_verify_partial_v2 for the
 * options' election id and trustee.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT, ECTALLY_E_PROOF. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_partial_with(const char* params, const char* joint_key,
                                                       const char* public_line,
                                                       const char* aggregate, const char* partial,
                                                       const char* proof, int32_t option_count,
                                                       const ectally_proof_options* options,
                                                       ectally_error* error);

/* ectally_ballot_code: the code a voter keeps, to find the ballot in the published record: the
 * SHA-256 of the ballot text, one space and the proof text (the ballot's line in the record's
 * ballots file), as 64 lower-case hexadecimal digits. The texts are hashed as given.
 * Statuses: ECTALLY_OK. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_ballot_code(const char* ballot, const char* proof, char** code,
                                               ectally_error* error);

/* ectally_verify_record: checks the whole election record in the folder `folder` (its layout is
 * in README.md): every key proof, the joint key, every ballot proof, no ballot twice, the
 * aggregate, every partial decryption proof and the tally. `report` receives one line per check
 * saying what it covered, or naming the first failure of its kind with file and line. The
 * status is ECTALLY_OK when every check holds and ECTALLY_E_PROOF when one fails; either way
 * the report is handed back. The ballots are verified on `threads` threads (0: one per
 * processor the calling thread may run on; at most 256; fewer when the system refuses more),
 * streamed from the file. A thread count below 0 gives ECTALLY_E_ARGUMENT, a folder that cannot
 * be opened ECTALLY_E_READ (with the system's reason), and memory running out anywhere
 * ECTALLY_E_OUT_OF_MEMORY: neither is a verdict about the record. Each file is read once and
 * every check works on that reading; a file that is not a regular file (a symbolic link to one
 * is fine) is refused by name before anything is read from it.
 * Statuses: ECTALLY_OK, ECTALLY_E_PROOF, ECTALLY_E_ARGUMENT, ECTALLY_E_READ,
 * ECTALLY_E_OUT_OF_MEMORY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_record(const char* folder, int32_t threads, char** report,
                                                 ectally_error* error);

/* ectally_ballot_starts: where the file `path`, a text of ballots of `option_count` options
 * as ectally_addec reads it, may be cut into parts of whole ballots, for parts summed apart
 * (on several machines) whose aggregates add up to the file's. The file is read once, as the
 * library's threaded addec cuts its runs: tokens are the runs between white space, and a
 * ballot is 4 * option_count of them. `starts` receives the byte offsets, in decimal one
 * space apart ("" for none), of the first token of ballots at least `step` bytes after the
 * previous offset (the first at least `step` bytes into the file): never the first ballot,
 * and only a ballot whose every token is in the file, so the last part opens with a whole
 * ballot. Past a token longer than any writer writes (64 characters) no offset is given.
 * `length` receives the bytes read, so that a caller can tell a file that changed.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT (an option count below 1, or `step` 0),
 * ECTALLY_E_NULL_ARGUMENT, ECTALLY_E_READ (a file that cannot be opened or read),
 * ECTALLY_E_OUT_OF_MEMORY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_ballot_starts(const char* path, int32_t option_count,
                                                 uint64_t step, uint64_t* length, char** starts,
                                                 ectally_error* error);

/* A record's ballots verified on many machines. ectally_verify_record_shared verifies the
 * record in `folder` as ectally_verify_record does, except for its `ballots` file, which it
 * hands to the host's `sharer`: the host cuts the file into parts at line boundaries, has
 * each part verified where it likes by ectally_verify_ballot_range (on the machines of a
 * cluster, which open the record by the same path), and gives every part's text back, in the
 * order of the file, to ectally_ballot_parts_add. The report, its status and its first
 * failure are then those of ectally_verify_record, byte for byte: a failing ballot is named
 * by its line in the whole file, and a ballot in two parts is found twice. */
typedef struct ectally_ballot_parts ectally_ballot_parts;

/* The host's side; set `size` to sizeof(ectally_ballot_sharer). `share` is called once, on the
 * calling thread, with the election as the verifier read it (a text, NUL-terminated, to hand
 * to every ectally_verify_ballot_range), the size in bytes of the `ballots` file it opened,
 * and the parts to add to; it returns 0 once every part is added, or any other value when it
 * could not have them verified (the call then fails with ECTALLY_E_READ and no report). */
typedef struct ectally_ballot_sharer {
  size_t size;
  int32_t (*share)(void* context, const char* election, uint64_t ballots_size,
                   ectally_ballot_parts* parts);
  void* context;
} ectally_ballot_sharer;

/* ectally_verify_record_shared: see above. Statuses: those of ectally_verify_record,
 * ECTALLY_E_NULL_ARGUMENT (`sharer` or its `share` NULL), ECTALLY_E_ARGUMENT (`size` not
 * sizeof(ectally_ballot_sharer), or a part that ectally_ballot_parts_add refused). */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_record_shared(const char* folder,
                                                        const ectally_ballot_sharer* sharer,
                                                        char** report, ectally_error* error);

/* ectally_verify_ballot_range: the lines of bytes [start, end) of the `ballots` file of the
 * record in `folder` (`start` the start of a line, `end` the start of one or the file's end),
 * the first of them line `first_line` of the file, verified on `threads` threads (0: one per
 * processor) for `election`, the text the sharer was given. `part` receives the part's text
 * for ectally_ballot_parts_add: its count of lines, its first faults, its aggregate and the
 * fingerprints of its ballots (about 50 bytes a ballot).
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT (an election text that is not one, a negative
 * thread count, `end` before `start`, `first_line` 0), ECTALLY_E_NULL_ARGUMENT, ECTALLY_E_READ
 * (a folder or ballots file that cannot be opened), ECTALLY_E_OUT_OF_MEMORY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_verify_ballot_range(const char* folder, const char* election,
                                                       uint64_t start, uint64_t end,
                                                       uint64_t first_line, int32_t threads,
                                                       char** part, ectally_error* error);

/* ectally_ballot_parts_add: the text of the next part, in the order of the file, as
 * ectally_verify_ballot_range gave it; only while `share` runs. A text that is not a part is
 * ECTALLY_E_ARGUMENT, and the verification then fails with it.
 * Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_NULL_ARGUMENT, ECTALLY_E_OUT_OF_MEMORY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_ballot_parts_add(ectally_ballot_parts* parts, const char* part,
                                                    ectally_error* error);

/* ectally_ballot_line_tokens: the shape of a line of a record's `ballots` file for
 * `option_count` options (1 to 100000) in a record of `version` (1 or 2): `ballot_tokens`
 * receives the tokens of its ballot (4 * option_count), `proof_tokens` those of the ballot's
 * proof that follows it (4 * (option_count + 1) in version 1, 11 * (option_count + 1) in
 * version 2). Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT, ECTALLY_E_NULL_ARGUMENT. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_ballot_line_tokens(int32_t option_count, int32_t version,
                                                      uint64_t* ballot_tokens,
                                                      uint64_t* proof_tokens, ectally_error* error);

#ifdef __cplusplus
}
#endif

#endif /* ECTALLY_PROOF_H */
