// Every operation through the exported functions, on inputs made once.
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench/bench_inputs.h"
#include "bench/reference_operations.h"
#include "group/group.h"
#include "tests/reference/bn_scalars.h"

namespace ectally {
namespace {

using bench::ElectionTexts;
using bench::reference_addec;
using bench::reference_dec;
using bench::reference_enc;
using bench::take;

// Made on the first call and kept until the program ends, so the benchmarks here share one set of
// parameters, keys and secrets.
const ElectionTexts& election() {
  static const ElectionTexts texts(10);
  return texts;
}

const std::string& thousand_ballots() {
  static const std::string ballots = election().ballots(1000, 4);
  return ballots;
}

// The library's own sum of the thousand ballots. It serves both as the text that reference_addec
// has to reproduce and as the input of the two dec benchmarks.
const std::string& aggregate() {
  static const std::string text = take(addec(thousand_ballots().c_str(), 4));
  return text;
}

// An aggregate whose option sums are m*g for the given m, as the tally sees them with no
// partial decryptions.
std::string aggregate_with_counts(const std::vector<unsigned>& counts) {
  Curve curve;
  TextSource params_text(election().params);
  TokenStream params(params_text);
  PointTokenReader reader(curve);
  Point g;
  // The parameter text opens with g, so reading a single point is enough here.
  reader.read_point(params, g);
  Text out;
  for (unsigned m : counts) {
    BnPtr k(BN_new());
    BN_set_word(k.get(), m);
    Point sum;
    reference::multiply(curve, sum, g, k.get());
    curve.make_affine(sum);
    if (out.size() > 0) out += ' ';
    // Each option is a pair of points. The first is a fixed text, and m*g goes into the second,
    // where a real aggregate has its masked sum.
    out += "AAA0 0 ";
    append_point(out, curve, sum);
  }
  return out.c_str();
}

void BM_Param(benchmark::State& state) {
  // Freeing belongs in the loop: each call hands over a text of its own, and the figure includes
  // its release.
  for (auto _ : state) std::free(param(0));
}
BENCHMARK(BM_Param);

void BM_Keygen(benchmark::State& state) {
  for (auto _ : state) std::free(keygen(election().params.c_str()));
}
BENCHMARK(BM_Keygen);

void BM_CombpkOf10Trustees(benchmark::State& state) {
  const std::string lines = election().all_public_lines();
  for (auto _ : state) std::free(combpk(election().params.c_str(), lines.c_str()));
}
BENCHMARK(BM_CombpkOf10Trustees);

void BM_Enc(benchmark::State& state) {
  const auto options = static_cast<int32_t>(state.range(0));
  // Choice 1 is valid for both option counts run, 1 and 4.
  for (auto _ : state)
    std::free(enc(election().params.c_str(), election().joint_key.c_str(), 1, options));
  state.counters["options"] = static_cast<double>(options);
}
BENCHMARK(BM_Enc)->Arg(1)->Arg(4);

void BM_ReferenceEnc(benchmark::State& state) {
  const auto options = static_cast<int>(state.range(0));
  // Asking for the size gives DoNotOptimize a value that depends on the finished text.
  for (auto _ : state)
    benchmark::DoNotOptimize(
        reference_enc(election().params, election().joint_key, 1, options).size());
}
BENCHMARK(BM_ReferenceEnc)->Arg(4);

void BM_AddecOf1000Ballots(benchmark::State& state) {
  const std::string& ballots = thousand_ballots();
  for (auto _ : state) std::free(addec(ballots.c_str(), 4));
  // One iteration adds 1000 ballots, so the reported rate is ballots per second, not calls.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AddecOf1000Ballots)->Unit(benchmark::kMillisecond);

void BM_ReferenceAddecOf1000Ballots(benchmark::State& state) {
  const std::string& ballots = thousand_ballots();
  // The comparison is only fair if both sides produce the same text, so that is settled before
  // timing. After SkipWithError the loop below runs no iterations, and the error is reported
  // instead of a time.
  if (reference_addec(ballots, 4) != aggregate()) state.SkipWithError("texts differ");
  for (auto _ : state) benchmark::DoNotOptimize(reference_addec(ballots, 4).size());
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReferenceAddecOf1000Ballots)->Unit(benchmark::kMillisecond);

void BM_DecOf4Options(benchmark::State& state) {
  const std::string& secret = election().secrets[0];
  for (auto _ : state) std::free(dec(secret.c_str(), aggregate().c_str()));
}
BENCHMARK(BM_DecOf4Options);

void BM_ReferenceDecOf4Options(benchmark::State& state) {
  const std::string& secret = election().secrets[0];
  if (reference_dec(secret, aggregate()) != take(dec(secret.c_str(), aggregate().c_str())))
    state.SkipWithError("texts differ");
  for (auto _ : state) benchmark::DoNotOptimize(reference_dec(secret, aggregate()).size());
}
BENCHMARK(BM_ReferenceDecOf4Options);

void BM_TallyCountsNear50000(benchmark::State& state) {
  const std::string counts = aggregate_with_counts({49998, 50000, 50001, 50003});
  for (auto _ : state) {
    char* result = tally(election().params.c_str(), counts.c_str(), "", 4);
    // The sums were made as m*g, so tally has to give back each m, in the order of the options.
    if (std::string(result) != "49998 50000 50001 50003") state.SkipWithError("wrong tally");
    std::free(result);
  }
}
BENCHMARK(BM_TallyCountsNear50000)->Unit(benchmark::kMillisecond);

void BM_TallyMatchingNothing(benchmark::State& state) {
  for (auto _ : state) {
    char* result = tally(election().params.c_str(), aggregate().c_str(), "", 4);
    // Only 1000 ballots went into this aggregate, so 100000 cannot be a real count; it is the text
    // expected for each of four sums that match nothing.
    if (std::string(result) != "100000 100000 100000 100000") state.SkipWithError("wrong tally");
    std::free(result);
  }
}
BENCHMARK(BM_TallyMatchingNothing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ectally
