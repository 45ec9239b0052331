// The field arithmetic alone: products and squarings as chains that each wait for the one
// before (as in exponentiations and point formulas), on the path chosen at start and on the
// portable code in the same run, the three inversions and the square root; then the scalars.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/secp256k1_field.h"
#include "field/fp.h"
#include "field/scalar.h"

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

// The same products and squarings in chains of ECTALLY_BENCH_CHAIN_LENGTH inside each step of
// the benchmark, with no store of the value between them: the form in which libsecp256k1's
// field code is timed beside ours (bench/secp256k1_bench.cpp). The time is per product.
template <typename Step>
void field_chain(benchmark::State& state, Step step) {
  Fp x = kStart;
  for (auto _ : state) {
    for (int i = 0; i < ECTALLY_BENCH_CHAIN_LENGTH; ++i) x = step(x);
    benchmark::DoNotOptimize(x);
  }
  state.counters["per_step_ns"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * ECTALLY_BENCH_CHAIN_LENGTH,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FieldMultiplicationChain(benchmark::State& state) {
  field_chain(state, [](const Fp& x) { return field::mul(x, kFactor); });
}
BENCHMARK(BM_FieldMultiplicationChain);

void BM_FieldSquaringChain(benchmark::State& state) {
  field_chain(state, [](const Fp& x) { return field::sqr(x); });
}
BENCHMARK(BM_FieldSquaringChain);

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

// Roots of state.range(0) values at once, as a ballot's points are decompressed; the time is per
// root.
void BM_FieldSquareRootMany(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<Fp> values(count, kStart), roots(count);
  std::vector<std::uint64_t> is_square(count);
  for (std::size_t i = 1; i < count; ++i) values[i] = field::add(values[i - 1], kFactor);
  for (auto _ : state) {
    field::sqrt_many(values.data(), roots.data(), is_square.data(), count);
    for (std::size_t i = 0; i < count; ++i) values[i] = field::add(roots[i], kFactor);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["per_root_ns"] =
      benchmark::Counter(static_cast<double>(state.iterations() * count),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FieldSquareRootMany)->Arg(1)->Arg(2)->Arg(4)->Arg(28);

// The scalars mod n: a 512-bit value reduced, as a challenge's digest is, and a product, each
// feeding the next.
void BM_ScalarReduction512(benchmark::State& state) {
  unsigned char bytes[64];
  for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(37 * i + 11);
  for (auto _ : state) {
    const field::Scalar reduced = field::scalar_from_bytes(bytes, sizeof bytes);
    bytes[0] ^= static_cast<unsigned char>(reduced.limb[0]);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ScalarReduction512);

void BM_ScalarMultiplication(benchmark::State& state) {
  field::Scalar a{{kStart.limb[0], kStart.limb[1], kStart.limb[2], kStart.limb[3]}};
  const field::Scalar b{{kFactor.limb[0], kFactor.limb[1], kFactor.limb[2], kFactor.limb[3]}};
  for (auto _ : state) {
    a = field::scalar_mul(a, b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_ScalarMultiplication);

}  // namespace
}  // namespace ectally
