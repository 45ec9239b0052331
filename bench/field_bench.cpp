// The field arithmetic alone: products and squarings as chains that each wait for the one
// before (as in exponentiations and point formulas), on the path chosen at start and on the
// portable code in the same run, and the three inversions.
#include <benchmark/benchmark.h>

#include "field/fp.h"

namespace ectally {
namespace {

using field::Fp;

constexpr Fp kStart{
    {0x1234567890abcdef, 0x0fedcba987654321, 0x1111111111111111, 0x0222222222222222}};
constexpr Fp kFactor{
    {0x9abcdef012345678, 0x1357924680135792, 0x2468013579246801, 0x1999999999999999}};

void BM_FieldMultiplication(benchmark::State& state) {
  Fp x = kStart;
  for (auto _ : state) {
    x = field::mul(x, kFactor);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldMultiplication);

void BM_FieldMultiplicationPortable(benchmark::State& state) {
  Fp x = kStart;
  for (auto _ : state) {
    x = field::detail::mul_portable(x, kFactor);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldMultiplicationPortable);

void BM_FieldSquaring(benchmark::State& state) {
  Fp x = kStart;
  for (auto _ : state) {
    x = field::sqr(x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldSquaring);

void BM_FieldSquaringPortable(benchmark::State& state) {
  Fp x = kStart;
  for (auto _ : state) {
    x = field::detail::sqr_portable(x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldSquaringPortable);

void BM_FieldInverse(benchmark::State& state) {
  Fp x = kStart;
  for (auto _ : state) {
    x = field::add(field::inverse(x), kFactor);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldInverse);

void BM_FieldInverseVar(benchmark::State& state) {
  Fp x = kStart;
  for (auto _ : state) {
    x = field::add(field::inverse_var(x), kFactor);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldInverseVar);

void BM_FieldInverseFermat(benchmark::State& state) {
  Fp x = kStart;
  for (auto _ : state) {
    x = field::add(field::inverse_fermat(x), kFactor);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldInverseFermat);

void BM_FieldSquareRoot(benchmark::State& state) {
  Fp x = kStart;
  std::uint64_t is_square = 0;
  for (auto _ : state) {
    x = field::add(field::sqrt(x, is_square), kFactor);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_FieldSquareRoot);

}  // namespace
}  // namespace ectally
