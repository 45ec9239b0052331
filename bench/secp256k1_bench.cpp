// Debian's libsecp256k1 as a second yardstick, through its public interface only: a curve of
// the same size, whose constant-time variable-base multiplication (tweak_mul) and
// compressed-key parse (a square root) are what our secret k*P and decompression are set
// against. Its field multiplication is not exported; where the build has its source
// (ECTALLY_SECP256K1_SOURCE), its field code is timed in the chains of bench/field_bench.cpp.
#include <benchmark/benchmark.h>
#include <secp256k1.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bench/secp256k1_field.h"

namespace ectally {
namespace {

struct ContextFree {
  void operator()(secp256k1_context* context) const { secp256k1_context_destroy(context); }
};

struct Secp256k1 {
  std::unique_ptr<secp256k1_context, ContextFree> context{
      secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY)};
  secp256k1_pubkey point{};
  unsigned char compressed[33] = {};
  // A fixed 256-bit scalar with bits all over, below the group order.
  unsigned char scalar[32] = {0x7a, 0x31, 0xc4, 0x0e, 0x95, 0xd2, 0x6b, 0x58, 0x13, 0xe7, 0xa0,
                              0x4f, 0x86, 0x2c, 0xbd, 0x71, 0x39, 0x5e, 0xf0, 0x0a, 0xc3, 0x67,
                              0x9b, 0x24, 0xd8, 0x45, 0x1f, 0xaa, 0x62, 0x8e, 0x37, 0xb9};

  Secp256k1() {
    const unsigned char secret[32] = {0x3c, 0x11, 0x52, 0x9e, 0x07, 0xd4, 0x68, 0xab,
                                      0x20, 0xf5, 0x91, 0x4d, 0xc6, 0x3a, 0x7e, 0x05,
                                      0xb2, 0x5f, 0x18, 0xe9, 0x84, 0x26, 0xdd, 0x73,
                                      0x0c, 0x9a, 0x41, 0xf7, 0x6e, 0x15, 0xa8, 0x33};
    if (!context || secp256k1_ec_pubkey_create(context.get(), &point, secret) != 1) std::abort();
    std::size_t length = sizeof compressed;
    secp256k1_ec_pubkey_serialize(context.get(), compressed, &length, &point,
                                  SECP256K1_EC_COMPRESSED);
  }
};

void BM_Secp256k1TweakMul(benchmark::State& state) {
  Secp256k1 s;
  for (auto _ : state) {
    if (secp256k1_ec_pubkey_tweak_mul(s.context.get(), &s.point, s.scalar) != 1) std::abort();
    benchmark::DoNotOptimize(&s.point);
  }
}
BENCHMARK(BM_Secp256k1TweakMul);

void BM_Secp256k1CompressedParse(benchmark::State& state) {
  Secp256k1 s;
  secp256k1_pubkey parsed;
  for (auto _ : state) {
    if (secp256k1_ec_pubkey_parse(s.context.get(), &parsed, s.compressed, 33) != 1) std::abort();
    benchmark::DoNotOptimize(&parsed);
  }
}
BENCHMARK(BM_Secp256k1CompressedParse);

#ifdef ECTALLY_BENCH_SECP256K1_FIELD
// A chain of ECTALLY_BENCH_CHAIN_LENGTH products or squarings per step; the time is per product.
void secp256k1_chain(benchmark::State& state, std::uint64_t (*chain)(std::uint64_t)) {
  for (auto _ : state) benchmark::DoNotOptimize(chain(ECTALLY_BENCH_CHAIN_LENGTH));
  state.counters["per_step_ns"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * ECTALLY_BENCH_CHAIN_LENGTH,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Secp256k1FieldMultiplicationInt128(benchmark::State& state) {
  secp256k1_chain(state, ectally_bench_secp256k1_int128_mul_chain);
}
BENCHMARK(BM_Secp256k1FieldMultiplicationInt128);

void BM_Secp256k1FieldSquaringInt128(benchmark::State& state) {
  secp256k1_chain(state, ectally_bench_secp256k1_int128_sqr_chain);
}
BENCHMARK(BM_Secp256k1FieldSquaringInt128);

#ifdef ECTALLY_BENCH_SECP256K1_FIELD_ASM
void BM_Secp256k1FieldMultiplicationAsm(benchmark::State& state) {
  secp256k1_chain(state, ectally_bench_secp256k1_asm_mul_chain);
}
BENCHMARK(BM_Secp256k1FieldMultiplicationAsm);

void BM_Secp256k1FieldSquaringAsm(benchmark::State& state) {
  secp256k1_chain(state, ectally_bench_secp256k1_asm_sqr_chain);
}
BENCHMARK(BM_Secp256k1FieldSquaringAsm);
#endif
#endif

}  // namespace
}  // namespace ectally
