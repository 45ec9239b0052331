/*
 * ectally's safe calls: the seven election operations for hosts that must never end, such as
 * servers, bulletin boards and Python back ends.
 *
 * Each ectally_* call does the same computation as its plain twin in ectally.h and, when it
 * succeeds, gives byte for byte the same text. Unlike its twin it never ends or signals the
 * process: every error comes back as a status, with a message that names the argument, the
 * token and what is wrong with it.
 *
 * Conventions of every call below:
 * - Text arguments are NUL-terminated and only read; none may be NULL (ECTALLY_E_NULL_ARGUMENT).
 * - The result goes to an out parameter `result`, which must not be NULL. On success it
 *   receives a new text allocated with malloc, owned by the caller, released with
 *   ectally_free. On any status other than ECTALLY_OK (and ECTALLY_E_COUNT_NOT_FOUND, which
 *   still hands back the counts) it receives NULL: nothing is half-written.
 * - `error` may be NULL. Otherwise it receives the status and a NUL-terminated message for a
 *   person, for example: ballots: token 17 ("A#Bc"): '#' is not a radix-64 digit
 *   Messages never hold a secret: of a secret line they name only what kind of fault it has.
 * - No call keeps any state: calls on different threads may run at the same time, and each
 *   runs entirely on its calling thread (a reader callback is called there too).
 * - A result never holds the point at infinity: the writers mark it with an empty x token,
 *   which no reader can read back as it was meant. A call whose result would hold it fails
 *   with ECTALLY_E_INFINITY instead, naming the point.
 * - Inputs are read strictly, as ectally_check reads them: each artifact exactly as the
 *   writers produce it, its tokens separated by single spaces. A text of several artifacts
 *   (public lines, ballots or aggregates, partial decryptions) may separate them, and begin
 *   and end, with any white space. Anything else is refused with ECTALLY_E_INVALID, naming the
 *   argument, the artifact and the token, before any of it is used; so the radix-64 errors of
 *   the plain calls (ECTALLY_E_INPUT_FORMAT, _NUMBER_TOO_BIG, _TOO_MANY_DIGITS) never arise.
 * - Each call's comment lists the statuses it returns; the compiler warns when a status is
 *   dropped. ECTALLY_E_NULL_ARGUMENT, ECTALLY_E_OUT_OF_MEMORY and ECTALLY_E_INTERNAL can come
 *   from every call that returns a status and are not listed again.
 *
 * The one limit of "never ends the process": a failure inside the library travels as a C++
 * exception up to the call's edge, and the C++ runtime keeps per-thread state for it. When
 * the runtime (libstdc++) came into the process with the host, as for a program linked with
 * -lectally, that state is made with each thread and nothing can fail later. When it comes
 * with the library through dlopen (Python's ctypes, a plug-in), glibc allocates it the first
 * time a failure is reported on each thread, and if that one allocation fails glibc ends the
 * process, with no way to report it. Such a host that must survive exhausted memory makes one
 * call fail on each of its threads while memory is still there (any call with a NULL text
 * argument, for example ectally_check(ECTALLY_PARAMS, NULL, 0, NULL)), or is linked with
 * libstdc++ from the start (LD_PRELOAD=libstdc++.so.6 serves an interpreter). The worker
 * threads that the library starts for a call carry the same limit under dlopen, and the same
 * cure: libstdc++ loaded with the process.
 */
#ifndef ECTALLY_SAFE_H
#define ECTALLY_SAFE_H

#include <stddef.h>
#include <stdint.h>

#include "ectally_api.h"
#include "ectally_version.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ectally_status {
  ECTALLY_OK = 0,
  /* A text argument or an out parameter was NULL. */
  ECTALLY_E_NULL_ARGUMENT = 1,
  /* A token read as a radix-64 integer holds a character outside A-Z a-z 0-9 + /, or a digit
   * left of more than two "=". */
  ECTALLY_E_INPUT_FORMAT = 2,
  /* A radix-64 integer of 2^300 or more. */
  ECTALLY_E_NUMBER_TOO_BIG = 3,
  /* A radix-64 integer of more than 100 digit positions. */
  ECTALLY_E_TOO_MANY_DIGITS = 4,
  /* Memory exhausted, or an option count whose storage could never fit in memory. */
  ECTALLY_E_OUT_OF_MEMORY = 5,
  /* The operating system's entropy source failed. */
  ECTALLY_E_ENTROPY = 6,
  /* A reader callback reported an error before the end of its text. */
  ECTALLY_E_READ = 7,
  /* The result would hold the point at infinity (see above). */
  ECTALLY_E_INFINITY = 8,
  /* ectally_tally: at least one option's count was not found below the search bound. The
   * counts are still handed back, such options written as the bound. */
  ECTALLY_E_COUNT_NOT_FOUND = 9,
  /* ectally_check: the artifact is not one that the writers produce. */
  ECTALLY_E_INVALID = 10,
  /* An argument outside what the call accepts, such as an unknown artifact kind. */
  ECTALLY_E_ARGUMENT = 11,
  /* A fault inside the library that none of the above describes. */
  ECTALLY_E_INTERNAL = 12,
  /* A proof does not hold, or an election record does not verify (see ectally_proof.h). */
  ECTALLY_E_PROOF = 13,
  /* An election step run twice or before the steps it needs (see ectally_election.h). */
  ECTALLY_E_STEP = 14
} ectally_status;

#define ECTALLY_ERROR_MESSAGE_SIZE 256

/* What a call that failed reports beside its status. */
typedef struct ectally_error {
  ectally_status status;
  char message[ECTALLY_ERROR_MESSAGE_SIZE]; /* NUL-terminated; "" on success */
} ectally_error;

/* A text handed over in pieces. `read` fills up to `size` bytes at `buffer` and returns how
 * many it wrote; 0 means the end of the text, a negative value an error (the call then fails
 * with ECTALLY_E_READ). It is called on the calling thread, as often as the call needs, and
 * never after the call has returned. */
typedef struct ectally_reader {
  ptrdiff_t (*read)(void* context, char* buffer, size_t size);
  void* context;
} ectally_reader;

/* The artifacts that ectally_check knows. */
typedef enum ectally_artifact {
  ECTALLY_PARAMS = 1,      /* g and h: four tokens */
  ECTALLY_PUBLIC_LINE = 2, /* a trustee's A1 A2 A3: six tokens */
  ECTALLY_JOINT_KEY = 3,   /* S1 S2 S3: six tokens */
  ECTALLY_BALLOT = 4,      /* 4 * option_count tokens */
  ECTALLY_AGGREGATE = 5,   /* 4 * option_count tokens */
  ECTALLY_PARTIAL = 6,     /* 2 * option_count tokens, each pair followed by one space */
  ECTALLY_SECRET_LINE = 7  /* one radix-64 integer of exactly 256 bits */
} ectally_artifact;

/* ectally_version: the version of the library actually loaded, "MAJOR.MINOR.PATCH"; compare it
 * with ECTALLY_VERSION_STRING, the version of the header compiled against. */
ECTALLY_API const char* ectally_version(void);

/* ectally_status_text: a short fixed description of a status, for example "input format
 * error". Never NULL. */
ECTALLY_API const char* ectally_status_text(ectally_status status);

/* ectally_free: wipes a result text with zeros, then frees it. Key shares and anything else
 * holding a secret line are released with it, so that no copy of the secret stays in freed
 * memory. NULL is accepted and ignored. */
ECTALLY_API void ectally_free(char* text);

/* ectally_param: the parameter string, as param.
 * Statuses: ECTALLY_OK, ECTALLY_E_ENTROPY, ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_param(int32_t seed_input, char** result, ectally_error* error);

/* ectally_keygen: a trustee's key share, as keygen: the public line, one line feed, the secret
 * line. The result holds a secret: release it with ectally_free.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID (params), ECTALLY_E_ENTROPY, ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_keygen(const char* params, char** result, ectally_error* error);

/* ectally_keygen_split: the same key share as two texts, so that a host never splits one and
 * copies the secret: `public_line` receives the public line (A1 A2 A3), `secret_line` the
 * secret line for ectally_dec, each without a line feed. Release both with ectally_free; on
 * any failure both receive NULL.
 * Statuses: those of ectally_keygen. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_keygen_split(const char* params, char** public_line,
                                                char** secret_line, ectally_error* error);

/* ectally_combpk: the joint key, as combpk, of one or more public lines.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID (params, a public line, or none at all),
 * ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_combpk(const char* params, const char* public_lines,
                                          char** result, ectally_error* error);

/* ectally_enc: a ballot, as enc. The choice is handled in constant time. A choice outside 1 to
 * option_count marks no option, as enc does.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID (params, joint_key), ECTALLY_E_ARGUMENT (an option
 * count below 1), ECTALLY_E_ENTROPY, ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_enc(const char* params, const char* joint_key, int32_t choice,
                                       int32_t option_count, char** result, ectally_error* error);

/* ectally_addec: the aggregate, as addec, of one or more ballots or aggregates. Past a few
 * hundred ballots (of at most 1000 options) they are checked and summed on as many threads as
 * the processors this process may run on (its affinity mask and cgroup quota), in batches of
 * whole ballots, each point decompressed once; the result is the same byte for byte.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID (a ballot, or none at all), ECTALLY_E_ARGUMENT (an
 * option count below 1), ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_addec(const char* ballots, int32_t option_count, char** result,
                                         ectally_error* error);

/* ectally_addec_stream: the same with the ballots handed over in pieces by `ballots` (which
 * must not be NULL), in constant memory however many there are: ectally_addec_with with the
 * reader in its options.
 * Statuses: those of ectally_addec, and ECTALLY_E_READ. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_addec_stream(const ectally_reader* ballots, int32_t option_count,
                                                char** result, ectally_error* error);

/* ectally_addec_threads, ectally_addec_stream_threads: the same on `threads` worker threads;
 * 0 chooses as above, 1 keeps the call on the calling thread: ectally_addec_with with the
 * thread count (and the reader) in its options.
 * Statuses: those of ectally_addec and ectally_addec_stream. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_addec_threads(const char* ballots, int32_t option_count,
                                                 uint32_t threads, char** result,
                                                 ectally_error* error);
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_addec_stream_threads(const ectally_reader* ballots,
                                                        int32_t option_count, uint32_t threads,
                                                        char** result, ectally_error* error);

/* ectally_dec: a trustee's partial decryption, as dec. `secret` is the trustee's secret line,
 * exactly as keygen writes it; no message names any part of it.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID (secret, aggregate), ECTALLY_E_INFINITY. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_dec(const char* secret, const char* aggregate, char** result,
                                       ectally_error* error);

/* ectally_tally: the counts, as tally, with its search bound of 100000. When an option's count
 * is not found below the bound, the status is ECTALLY_E_COUNT_NOT_FOUND, the message names the
 * options, and the counts are still handed back in `result` (such options as 100000).
 * `partials` holds one or more partial decryptions.
 * Statuses: ECTALLY_OK, ECTALLY_E_COUNT_NOT_FOUND, ECTALLY_E_INVALID (params, aggregate, a
 * partial decryption, or none at all), ECTALLY_E_ARGUMENT (an option count below 1). */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_tally(const char* params, const char* aggregate,
                                         const char* partials, int32_t option_count, char** result,
                                         ectally_error* error);

/* ectally_tally_stream: the same with the partial decryptions handed over in pieces:
 * ectally_tally_with with the reader in its options.
 * Statuses: those of ectally_tally, and ECTALLY_E_READ. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_tally_stream(const char* params, const char* aggregate,
                                                const ectally_reader* partials,
                                                int32_t option_count, char** result,
                                                ectally_error* error);

/* The largest search bound that ectally_tally_bounded takes: counts up to about 10^12. */
#define ECTALLY_MAX_SEARCH_BOUND (UINT64_C(1) << 40)

/* ectally_tally_bounded: the counts with a search bound of the caller's, from 1 to
 * ECTALLY_MAX_SEARCH_BOUND: every count below it is found, so an election of any size can be
 * counted. The call builds a table of baby steps once, 16 bytes for each of the
 * ceil(sqrt(search_bound)) steps (1 MiB for 2^32, 16 MiB for 2^40), and each option then costs
 * about sqrt(search_bound) point additions at most. A count not found below the bound is
 * ECTALLY_E_COUNT_NOT_FOUND as for ectally_tally, such options written as the bound; a bound
 * outside the range is ECTALLY_E_ARGUMENT. With a bound of 100000 it is ectally_tally. It is
 * ectally_tally_with with the bound in its options, save that a bound of 0 is refused here.
 * Statuses: those of ectally_tally. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_tally_bounded(const char* params, const char* aggregate,
                                                 const char* partials, int32_t option_count,
                                                 uint64_t search_bound, char** result,
                                                 ectally_error* error);

/* ectally_tally_bounded_stream: the same with the partial decryptions handed over in pieces
 * (ectally_tally_with with the bound and the reader in its options).
 * Statuses: those of ectally_tally, and ECTALLY_E_READ. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_tally_bounded_stream(const char* params, const char* aggregate,
                                                        const ectally_reader* partials,
                                                        int32_t option_count, uint64_t search_bound,
                                                        char** result, ectally_error* error);

/* Options. A call that takes options takes a pointer to a struct whose first field, `size`,
 * the host sets to the size of the struct it was built with (the ECTALLY_*_OPTIONS_INIT
 * initialisers do, and set every other field to its default). Later versions of the library add
 * fields at the end and keep reading the sizes they knew before, so a host built today keeps
 * working; a size that the library does not know is refused with ECTALLY_E_ARGUMENT, naming the
 * options. A NULL options pointer means every default. */

/* The options of ectally_addec_with. */
typedef struct ectally_addec_options {
  size_t size; /* sizeof(ectally_addec_options) */
  /* The worker threads that check and sum the ballots: 0 (the default) as many as the
   * processors this process may run on, once the ballots are past a few hundred; 1 keeps the
   * call on the calling thread. */
  uint32_t threads;
  /* When not NULL, the ballots are handed over in pieces by this reader, in constant memory
   * however many there are, and the `ballots` text must be NULL. */
  const ectally_reader* ballots_reader;
} ectally_addec_options;

#define ECTALLY_ADDEC_OPTIONS_INIT \
  { sizeof(ectally_addec_options), 0, NULL }

/* ectally_addec_with: the aggregate of ectally_addec, with `options` (NULL for the defaults,
 * which make it ectally_addec). An options struct of a size this library does not know, or one
 * that gives a reader while `ballots` is not NULL, is ECTALLY_E_ARGUMENT.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID (a ballot, or none at all), ECTALLY_E_ARGUMENT (an
 * option count below 1, the options), ECTALLY_E_INFINITY, ECTALLY_E_READ (the reader). */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_addec_with(const char* ballots, int32_t option_count,
                                              const ectally_addec_options* options, char** result,
                                              ectally_error* error);

/* The options of ectally_tally_with. */
typedef struct ectally_tally_options {
  size_t size; /* sizeof(ectally_tally_options) */
  /* The search bound, from 1 to ECTALLY_MAX_SEARCH_BOUND, as ectally_tally_bounded takes it;
   * 0 (the default) is tally's own bound of 100000. */
  uint64_t search_bound;
  /* When not NULL, the partial decryptions are handed over in pieces by this reader, and the
   * `partials` text must be NULL. */
  const ectally_reader* partials_reader;
} ectally_tally_options;

#define ECTALLY_TALLY_OPTIONS_INIT \
  { sizeof(ectally_tally_options), 0, NULL }

/* ectally_tally_with: the counts of ectally_tally, with `options` (NULL for the defaults, which
 * make it ectally_tally). An options struct of a size this library does not know, a search bound
 * above ECTALLY_MAX_SEARCH_BOUND, or a reader while `partials` is not NULL is
 * ECTALLY_E_ARGUMENT.
 * Statuses: ECTALLY_OK, ECTALLY_E_COUNT_NOT_FOUND, ECTALLY_E_INVALID (params, aggregate, a
 * partial decryption, or none at all), ECTALLY_E_ARGUMENT (an option count below 1, the
 * options), ECTALLY_E_READ (the reader). */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_tally_with(const char* params, const char* aggregate,
                                              const char* partials, int32_t option_count,
                                              const ectally_tally_options* options, char** result,
                                              ectally_error* error);

/* ectally_check: strict validation of one artifact before a host accepts it. The plain calls
 * read anything; this one accepts exactly what the writers produce: the right number of
 * tokens for the kind (and option_count, for ballots, aggregates and partials; ignored
 * otherwise), canonical radix-64 (no extra leading "A" group, a length that is a multiple of
 * four), every x below p naming a curve point, parities "0" or "1" ("0" for the parameters),
 * the separators the writer uses and nothing after the last token. ECTALLY_OK when it is
 * well-formed, ECTALLY_E_INVALID with the first wrong token named otherwise. A secret line is
 * checked without naming any of its characters. `kind` is one of the ectally_artifact
 * values; any other gives ECTALLY_E_ARGUMENT.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_ARGUMENT (an unknown kind, a negative
 * option count). */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_check(int32_t kind, const char* text, int32_t option_count,
                                         ectally_error* error);

#ifdef __cplusplus
}
#endif

#endif /* ECTALLY_SAFE_H */
