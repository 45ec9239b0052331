/*
 * What every ectally header shares: how a call is marked for export, and the mark on a status
 * that a caller must not drop. Included by ectally.h, ectally_safe.h and ectally_proof.h; it
 * declares no call itself, so a host of the safe calls sees none of the plain names.
 */
#ifndef ECTALLY_API_H
#define ECTALLY_API_H

#if defined(ECTALLY_BUILDING)
#define ECTALLY_API __attribute__((visibility("default")))
#else
#define ECTALLY_API
#endif

/* A status that the compiler warns about when the caller drops it. */
#if defined(__cplusplus) && __cplusplus >= 201703L
#define ECTALLY_NODISCARD [[nodiscard]]
#elif defined(__GNUC__) || defined(__clang__)
#define ECTALLY_NODISCARD __attribute__((warn_unused_result))
#else
#define ECTALLY_NODISCARD
#endif

#endif /* ECTALLY_API_H */
