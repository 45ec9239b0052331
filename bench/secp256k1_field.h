#pragma once
// libsecp256k1's field product and squaring, compiled from the Debian source of the installed
// library (bench/secp256k1_source.sh) for the benchmarks alone: its library exports neither.
// Each runs `count` of them as a chain, each on the result of the one before, and returns a
// limb of the result so that no step can be left out.
#include <stdint.h>

/* The length of every chain timed, ours and libsecp256k1's alike. */
#define ECTALLY_BENCH_CHAIN_LENGTH 1000

#ifdef __cplusplus
extern "C" {
#endif

/* As Debian builds the library: the x86-64 assembly, -O2. */
uint64_t ectally_bench_secp256k1_asm_mul_chain(uint64_t count);
uint64_t ectally_bench_secp256k1_asm_sqr_chain(uint64_t count);
/* Its portable C on 128-bit products, -O3 as our own code. */
uint64_t ectally_bench_secp256k1_int128_mul_chain(uint64_t count);
uint64_t ectally_bench_secp256k1_int128_sqr_chain(uint64_t count);

#ifdef __cplusplus
}
#endif
