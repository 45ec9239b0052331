/*
 * ectally: counting encrypted votes without decrypting a single ballot.
 *
 * Exponential ElGamal in the group G1 of the curve BN254 (y^2 = x^3 + 2), with the decryption
 * key split among trustees. Every argument and every result is plain text made of radix-64
 * integers and point token pairs ("x parity").
 *
 * Results: every function returns a new NUL-terminated text allocated with malloc; the caller
 * owns it and releases it with free. No function returns NULL.
 *
 * Bad input: the text arguments are not validated. Malformed tokens and points that are not on
 * the curve are read as defined values and flow into the result. A character outside the
 * radix-64 alphabet in a token that is read as an integer, a number of 2^300 or more, or
 * memory exhausted ends the whole process: a report on standard error, nothing on standard
 * output, exit status 2.
 *
 * Threads: each call owns all of its state; calls on different threads may run at once.
 */
#ifndef ECTALLY_H
#define ECTALLY_H

#include <stdint.h>

#include "ectally_api.h"
#include "ectally_credential.h"
#include "ectally_manifest.h"

#ifdef __cplusplus
extern "C" {
#endif

/* param: the election parameters, two random points g and h, as "x(g) 0 x(h) 0".
 * seed_input is mixed into the random generator's seed; it never makes the result predictable. */
ECTALLY_API char* param(int32_t seed_input);

/* keygen: a trustee's key share from the parameter string. The result is the public line
 * (three point token pairs A1 A2 A3), one line feed, and the secret line x1, which the trustee
 * keeps for dec. Split the result at its only line feed. */
ECTALLY_API char* keygen(const char* params);

/* combpk: the joint key from the parameter string and the public lines of all trustees, joined
 * by any white space. Its first point is the joint public point Y, the sum of every A1. */
ECTALLY_API char* combpk(const char* params, const char* public_lines);

/* enc: a voter's ballot for `choice` (1 to option_count) under the joint key: one ciphertext pair
 * per option, encrypting 1 for the chosen option and 0 for all others. A choice outside 1 to
 * option_count encrypts 0 everywhere; an option_count of 0 or less gives the empty text. */
ECTALLY_API char* enc(const char* params, const char* joint_key, int32_t choice,
                      int32_t option_count);

/* addec: the aggregate of any number of ballots (or earlier aggregates) made for option_count
 * options, joined by any white space: option by option, the sums of their ciphertext pairs.
 * An option_count of 0 or less gives the empty text. */
ECTALLY_API char* addec(const char* ballots, int32_t option_count);

/* dec: a trustee's partial decryption of an aggregate with its secret line (the text after the
 * key share's line feed). Every point token pair of the result is followed by one space, so
 * the results of all trustees can be joined by plain concatenation. */
ECTALLY_API char* dec(const char* secret, const char* aggregate);

/* tally: the count of each option, in decimal, separated by single spaces, from the parameter
 * string, the aggregate and the partial decryptions of all trustees joined into one text.
 * A count of 100000 means no count below 100000 matched: a trustee missing or repeated, or
 * inputs that do not belong together. An option_count of 0 or less gives the empty text. */
ECTALLY_API char* tally(const char* params, const char* aggregate, const char* partials,
                        int32_t option_count);

#ifdef __cplusplus
}
#endif

#endif /* ECTALLY_H */
