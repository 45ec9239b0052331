/*
 * ectally's election manifest: the election's label, its contests in order (each with its
 * name, its options' names in order and its rule: at least MIN and at most MAX votes, at most
 * R for one option), its trustee count and threshold, and the hash of its voters' credential
 * list (none in an open election), as one canonical text of lines. Each manifest has exactly
 * one text, so its bytes are its meaning; the README's "Version 3: the election manifest"
 * gives its every rule, and the base hash that binds it into every proof.
 *
 * The conventions of ectally_safe.h hold here: `error` optional, no state kept, calls on
 * different threads at once.
 */
#ifndef ECTALLY_MANIFEST_H
#define ECTALLY_MANIFEST_H

#include <stddef.h>

#include "ectally_safe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ectally_manifest_check: ECTALLY_OK when the `size` bytes at `text` (which must not be NULL;
 * no NUL terminator is needed, and a NUL byte among them is refused like any other raw control
 * byte) are a manifest exactly as its writer makes it. `summary` then receives one line, without
 * a line feed, of what it holds, for example
 *   2 contests, 7 options; any 2 of 3 trustees decrypt; open to every voter
 * (released with ectally_free). Any other text is ECTALLY_E_INVALID with one message naming
 * the line and the token or byte that is wrong, for example
 *   manifest line 4: threshold 4: above the 3 trustees
 * and `summary` receives NULL.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_manifest_check(const char* text, size_t size, char** summary,
                                                  ectally_error* error);

/* ectally_base_hash: the base hash of a version-3 election, in 64 lower-case hexadecimal
 * digits and a NUL (released with ectally_free), of the parameters `params` (g and h as
 * ectally_check(ECTALLY_PARAMS) accepts them), the `manifest_size` bytes at `manifest` (a
 * manifest that ectally_manifest_check accepts) and the `nonce`, its 32 bytes as 64 lower-case
 * hexadecimal digits. The README's "Version 3: the election manifest" gives the bytes hashed;
 * this call lets a reader check its own hash against ectally's. A parameter text, manifest or
 * nonce that is not valid is ECTALLY_E_INVALID naming it, and `hash` receives NULL.
 * Statuses: ECTALLY_OK, ECTALLY_E_INVALID, ECTALLY_E_NULL_ARGUMENT. */
ECTALLY_NODISCARD
ECTALLY_API ectally_status ectally_base_hash(const char* params, const char* manifest,
                                             size_t manifest_size, const char* nonce, char** hash,
                                             ectally_error* error);

#ifdef __cplusplus
}
#endif

#endif /* ECTALLY_MANIFEST_H */
