// The group primitives that every operation is made of.
#include <benchmark/benchmark.h>

#include <sstream>

#include "group/group.h"
#include "tests/reference/bn_scalars.h"
#include "tests/reference/reference_curve.h"

namespace ectally {
namespace {

// The order of the fields matters: they are initialised as declared, and p, q and the secret are
// drawn from the curve, so it must come first. The constructor body runs last, when p is ready to
// be written as text and its first token, x, read back.
struct Primitives {
  Curve curve;
  Point p = curve.random_point();
  Point q = curve.random_point();
  SecretScalar secret = curve.random_scalar();
  std::string p_text;
  std::uint64_t p_x[5] = {};  // x as the radix-64 reader leaves it

  Primitives() {
    Text out;
    append_point(out, curve, p);
    p_text = out.c_str();
    read_radix64(p_text.substr(0, p_text.find(' ')), p_x);
  }
};

void BM_ContextSetUpAndTearDown(benchmark::State& state) {
  // The curve lives inside the loop, so each step pays for both its construction and its
  // destruction.
  for (auto _ : state) {
    Curve curve;
    benchmark::DoNotOptimize(&curve);
  }
}
BENCHMARK(BM_ContextSetUpAndTearDown);

void BM_MultiplyBySecretScalar(benchmark::State& state) {
  Primitives f;
  Point product;
  for (auto _ : state) f.curve.multiply(product, f.p, f.secret);
}
BENCHMARK(BM_MultiplyBySecretScalar);

void BM_FixedBaseTable(benchmark::State& state) {
  Primitives f;
  for (auto _ : state) {
    // Built afresh in each step, so this is the one-time price to weigh against the cheaper
    // products that BM_MultiplyFixedBaseBySecretScalar times with a table made before its loop.
    const BaseTable table(f.p);
    benchmark::DoNotOptimize(&table);
  }
}
BENCHMARK(BM_FixedBaseTable);

void BM_MultiplyFixedBaseBySecretScalar(benchmark::State& state) {
  Primitives f;
  const BaseTable table(f.p);
  Point product;
  for (auto _ : state) f.curve.multiply(product, table, f.secret);
}
BENCHMARK(BM_MultiplyFixedBaseBySecretScalar);

// The same products made `count` at a time, as enc makes them: side by side in AVX-512 IFMA's
// lanes where the processor has them, one after another elsewhere; the time is for all of them.
void BM_MultiplyFixedBaseMany(benchmark::State& state) {
  Primitives f;
  const BaseTable table(f.p);
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<Point> products(count);
  std::vector<Point*> product_of;
  std::vector<const BaseTable*> tables(count, &table);
  // Every product uses the same table and the same scalar; only the outputs differ.
  std::vector<const SecretScalar*> k(count, &f.secret);
  // The addresses are taken once products has its final size, since a later growth of the vector
  // would leave them dangling.
  for (Point& product : products) product_of.push_back(&product);
  for (auto _ : state) f.curve.multiply_many(product_of.data(), tables.data(), k.data(), count);
  // Counts products rather than steps: with Arg(8) each step adds 8, so the items rate can be
  // compared across the batch sizes.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MultiplyFixedBaseMany)->Arg(1)->Arg(5)->Arg(8)->Arg(16);

void BM_PointAddition(benchmark::State& state) {
  Primitives f;
  Point sum = f.p;
  // The sum is both input and output, so each addition waits for the one before: after k steps it
  // holds p + k*q.
  for (auto _ : state) f.curve.add(sum, sum, f.q);
}
BENCHMARK(BM_PointAddition);

void BM_Decompression(benchmark::State& state) {
  Primitives f;
  Point point;
  // The third argument is a constant 0, not the second token of p_text. BM_ReferenceDecompression
  // passes the same 0.
  for (auto _ : state) decompress(f.curve, f.p_x, 0, point);
}
BENCHMARK(BM_Decompression);

// The same three primitives on OpenSSL's curve code, as every operation ran before: the
// targets are the ratios to these.
struct ReferencePrimitives {
  // Must stay the first field, because the OpenSSL points below are converted from its points.
  Primitives ours;
  reference::ReferenceCurve openssl;
  EcPointPtr p = openssl.from(ours.p);
  EcPointPtr q = openssl.from(ours.q);
  BnPtr secret = BnPtr(BN_new());
  BnPtr p_x = BnPtr(BN_new());

  ReferencePrimitives() {
    const std::string& text = ours.p_text;
    read_radix64(text.substr(0, text.find(' ')), p_x.get());
    unsigned char bytes[40];
    // Spreads the five 64-bit limbs into 40 bytes, lowest first, whatever the byte order of the
    // machine. Byte 10, for example, is limb 1 shifted right by 16 bits.
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(ours.secret.value().limb[i / 8] >> (8 * (i % 8)));
    BN_lebin2bn(bytes, sizeof bytes, secret.get());
    // OpenSSL picks constant-time routines for numbers that carry this flag where it has them,
    // which suits a scalar that stands for a secret.
    BN_set_flags(secret.get(), BN_FLG_CONSTTIME);
  }
};

void BM_ReferenceMultiplyBySecretScalar(benchmark::State& state) {
  ReferencePrimitives f;
  // Allocated before the loop, so the time is that of the product without the allocation.
  EcPointPtr product = f.openssl.new_point();
  for (auto _ : state) f.openssl.multiply(product.get(), f.p.get(), f.secret.get());
}
BENCHMARK(BM_ReferenceMultiplyBySecretScalar);

void BM_ReferencePointAddition(benchmark::State& state) {
  ReferencePrimitives f;
  // A copy, because the loop overwrites the sum as BM_PointAddition does.
  EcPointPtr sum = f.openssl.copy(f.p.get());
  for (auto _ : state) f.openssl.add(sum.get(), sum.get(), f.q.get());
}
BENCHMARK(BM_ReferencePointAddition);

void BM_ReferenceDecompression(benchmark::State& state) {
  ReferencePrimitives f;
  EcPointPtr point = f.openssl.new_point();
  for (auto _ : state) f.openssl.decompress(f.p_x.get(), 0, point.get());
}
BENCHMARK(BM_ReferenceDecompression);

void BM_CompressionAndWriting(benchmark::State& state) {
  Primitives f;
  Text out;
  for (auto _ : state) {
    // Without this the text would grow by one point in every step.
    out.clear();
    append_point(out, f.curve, f.p);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CompressionAndWriting);

void BM_Radix64Reading(benchmark::State& state) {
  Primitives f;
  const std::string token = f.p_text.substr(0, f.p_text.find(' '));
  std::uint64_t x[5];
  for (auto _ : state) {
    read_radix64(token, x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_Radix64Reading);

// What a linear tally scan pays per candidate: m*g computed afresh, then one comparison.
void BM_LinearScanCandidate(benchmark::State& state) {
  Primitives f;
  BnPtr m(BN_new());
  Point candidate;
  BN_ULONG value = 50000;
  for (auto _ : state) {
    // A new multiplier in each step, from 50000 up, so that no candidate repeats. Here p plays the
    // part of g, and q is the sum searched for.
    BN_set_word(m.get(), value++);
    reference::multiply(f.curve, candidate, f.p, m.get());
    benchmark::DoNotOptimize(f.curve.equal(candidate, f.q));
  }
}
BENCHMARK(BM_LinearScanCandidate);

}  // namespace
}  // namespace ectally
