/* One form of libsecp256k1's field code (ECTALLY_SECP256K1_FORM, asm or int128), built from its
 * source tree into chains of products and squarings. The start values are fixed 256-bit
 * integers with bits all over, like those of our own field benchmarks. */
#include "secp256k1_field.h"

/* libsecp256k1's own headers, in the order its sources include them: each needs the one before. */
/* clang-format off */
#include "secp256k1.h"
#include "util.h"
#include "int128_impl.h"
#include "field_impl.h"
/* clang-format on */

#define ECTALLY_JOIN(a, b, c) a##b##c
#define ECTALLY_NAME(form, what) ECTALLY_JOIN(ectally_bench_secp256k1_, form, what)

static void start_values(secp256k1_fe* x, secp256k1_fe* k) {
  unsigned char a[32], b[32];
  int i;
  for (i = 0; i < 32; ++i) {
    a[i] = (unsigned char)(37 * i + 11);
    b[i] = (unsigned char)(91 * i + 3);
  }
  a[0] = 0x12;
  b[0] = 0x34;
  secp256k1_fe_set_b32(x, a);
  secp256k1_fe_set_b32(k, b);
}

uint64_t ECTALLY_NAME(ECTALLY_SECP256K1_FORM, _mul_chain)(uint64_t count) {
  secp256k1_fe x, k;
  uint64_t i;
  start_values(&x, &k);
  for (i = 0; i < count; ++i) secp256k1_fe_mul(&x, &x, &k);
  secp256k1_fe_normalize(&x);
  return x.n[0];
}

uint64_t ECTALLY_NAME(ECTALLY_SECP256K1_FORM, _sqr_chain)(uint64_t count) {
  secp256k1_fe x, k;
  uint64_t i;
  start_values(&x, &k);
  for (i = 0; i < count; ++i) secp256k1_fe_sqr(&x, &x);
  secp256k1_fe_normalize(&x);
  return x.n[0];
}
