/*
 * ectally's voter credentials: a set of fresh private codes and the sorted list of their public
 * credentials, for an election that only its listed voters may vote in. The README's "Voter
 * credentials" gives the code, its checksum, the key derivation and the public credential.
 *
 * The conventions of ectally_safe.h hold here: `error` optional, no state kept, calls on
 * different threads at once.
 */
#ifndef ECTALLY_CREDENTIAL_H
#define ECTALLY_CREDENTIAL_H

#include <stddef.h>

#include "ectally_safe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ectally_credentials_make: `voters` (1 to 10000000) fresh voter credentials for the election
 * of the parameters `params` (g h, read strictly as ectally_check reads them) whose keys are
 * bound to `base_hash` (64 lower-case hex digits). `codes` receives the codes, one per line,
 * each ended by a line feed, in the order drawn: they are the voters' secrets, to be handed to
 * one voter each and never published; release them with ectally_free, which wipes them.
 * `credentials` receives the public credentials, one point token pair per line, each ended by a
 * line feed, sorted as bytes (not in the codes' order, so the list reveals nothing of who got
 * which code), released with ectally_free; its SHA-256 is the manifest's `credentials` line.
 * The call keeps nothing: no mapping from codes to credentials survives it. Both results are
 * handed over, or neither (NULL). Statuses: ECTALLY_OK, ECTALLY_E_ARGUMENT (`voters` out of
 * range), ECTALLY_E_INVALID (`params` or `base_hash` not as written), ECTALLY_E_ENTROPY,
 * ECTALLY_E_OUT_OF_MEMORY, ECTALLY_E_NULL_ARGUMENT. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_credentials_make(const char* params, const char* base_hash,
                                                    size_t voters, char** codes, char** credentials,
                                                    ectally_error* error);

/* ectally_credentials_write: as ectally_credentials_make, but each code goes to a file of its
 * own in the existing folder `folder` instead of to the caller, so that no code passes through
 * the caller's memory: `folder`/credential-K for K = 1 to `voters`, K written with as many
 * digits as `voters` has (credential-01 ... credential-12), each file the code and a line feed,
 * created with mode 0600 and never over an existing file. The folder is for the credential
 * authority alone, never the record's. `credentials` receives the sorted list. A call that
 * fails leaves no code file behind: those it made are overwritten with zeros and removed.
 * Statuses: those of ectally_credentials_make, and ECTALLY_E_READ for a folder or a file that
 * cannot be made or written (an existing file among them), with the system's reason. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_credentials_write(const char* params, const char* base_hash,
                                                     size_t voters, const char* folder,
                                                     char** credentials, ectally_error* error);

#ifdef __cplusplus
}
#endif

#endif /* ECTALLY_CREDENTIAL_H */
