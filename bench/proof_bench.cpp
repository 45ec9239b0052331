// The proofs' costs against the operations they accompany: a voter's enc with its proof
// against enc alone, and the verifier's work per ballot against one secret k*P.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_inputs.h"
#include "ectally_proof.h"
#include "group/group.h"
#include "group/public_multiply.h"
#include "proof/ballot_batch_v2.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/proofs.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"

namespace ectally {
namespace {

using bench::ElectionTexts;
using bench::take;

// The static is built on the first call and lives until the program exits, so every benchmark here
// works on the same parameters and joint key, and pointers from c_str() on its strings stay valid
// between calls.
const ElectionTexts& election() {
  static const ElectionTexts texts(3);
  return texts;
}

struct ProvedBallotTexts {
  std::string ballot;
  std::string proof;
};

// Encrypts choice 2 of 4 once, on the first call, and hands the same pair to both version-1
// verification benchmarks. A failed encryption aborts, so no benchmark runs on missing texts.
const ProvedBallotTexts& proved_ballot() {
  static const ProvedBallotTexts texts = [] {
    char* ballot = nullptr;
    char* proof = nullptr;
    if (ectally_enc_proved(election().params.c_str(), election().joint_key.c_str(), 2, 4, &ballot,
                           &proof, nullptr) != ECTALLY_OK)
      std::abort();
    return ProvedBallotTexts{take(ballot), take(proof)};
  }();
  return texts;
}

void BM_PublicDoubleMultiply(benchmark::State& state) {
  Curve curve;
  const Point p = curve.random_point();
  const Point q = curve.random_point();
  // Public scalars, as a verifier's are: 256 random bits each.
  const field::Scalar a = field::reduce(curve.random_scalar().value());
  const field::Scalar b = field::reduce(curve.random_scalar().value());
  Point sum;
  for (auto _ : state) multiply_sum_public_var(sum, p, a, q, b);
}
BENCHMARK(BM_PublicDoubleMultiply);

// Choice 1 is in range for both registered option counts, 1 and 4. Both texts are released inside
// the loop, so their release is timed too and memory does not grow with the iteration count.
void BM_EncWithProof(benchmark::State& state) {
  const auto options = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    char* ballot = nullptr;
    char* proof = nullptr;
    if (ectally_enc_proved(election().params.c_str(), election().joint_key.c_str(), 1, options,
                           &ballot, &proof, nullptr) != ECTALLY_OK)
      std::abort();
    ectally_free(ballot);
    ectally_free(proof);
  }
}
BENCHMARK(BM_EncWithProof)->Arg(1)->Arg(4);

// The whole safe call: strict reading of every text, the curve context and the proof.
void BM_VerifyBallotCall(benchmark::State& state) {
  // Fetched before the loop, so that encrypting and proving stay out of the verification time.
  const ProvedBallotTexts& b = proved_ballot();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ectally_verify_ballot(election().params.c_str(),
                                                   election().joint_key.c_str(), b.ballot.c_str(),
                                                   b.proof.c_str(), 4, nullptr));
  }
}
BENCHMARK(BM_VerifyBallotCall);

// What the record verifier spends per ballot: reading its line and checking its proof.
void BM_VerifyBallotInRecord(benchmark::State& state) {
  const ProvedBallotTexts& b = proved_ballot();
  Curve curve;
  proof::Election context;
  std::vector<Point> points;
  proof::read_point_text(curve, election().params, 2, false, points);
  context.g = points[0];
  context.h = points[1];
  // The vector is reused here: g and h must already be copied out, because this call leaves the
  // joint key at points[0].
  proof::read_point_text(curve, election().joint_key, 3, false, points);
  context.joint = points[0];
  context.option_count = 4;
  // The tokens are views into this string, so it must stay alive and unchanged while they are in
  // use.
  const std::string line = b.ballot + " " + b.proof;
  std::vector<std::string_view> tokens;
  std::vector<proof::Scalar> scalars;
  for (auto _ : state) {
    proof::split_tokens(line, false, tokens);
    // With 4 options a ballot is 16 tokens, read as 8 points of two tokens each, two points per
    // option. The proof therefore starts at token 16, where the 20 scalars are read. These numbers
    // are tied to option_count = 4 and must change with it.
    proof::read_points(curve, tokens, 0, 8, points);
    proof::read_scalars(tokens, 16, 20, scalars);
    benchmark::DoNotOptimize(proof::verify_ballot_proof(curve, context, points, scalars));
  }
}
BENCHMARK(BM_VerifyBallotInRecord);

// Ballots are proved under this id and the batch verifier is given the same one, so it is drawn
// once and kept.
const std::string& election_id() {
  static const std::string id = [] {
    char* text = nullptr;
    if (ectally_election_id(&text, nullptr) != ECTALLY_OK) std::abort();
    return take(text);
  }();
  return id;
}

// Makes a fresh ballot on each call, unlike proved_ballot(), so a batch can hold distinct lines.
ProvedBallotTexts proved_ballot_v2(int choice) {
  char* ballot = nullptr;
  char* proof = nullptr;
  if (ectally_enc_proved_v2(election().params.c_str(), election_id().c_str(),
                            election().joint_key.c_str(), choice, 4, &ballot, &proof,
                            nullptr) != ECTALLY_OK)
    std::abort();
  return ProvedBallotTexts{take(ballot), take(proof)};
}

void BM_EncWithProofV2(benchmark::State& state) {
  const auto options = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    char* ballot = nullptr;
    char* proof = nullptr;
    if (ectally_enc_proved_v2(election().params.c_str(), election_id().c_str(),
                              election().joint_key.c_str(), 1, options, &ballot, &proof,
                              nullptr) != ECTALLY_OK)
      std::abort();
    ectally_free(ballot);
    ectally_free(proof);
  }
}
BENCHMARK(BM_EncWithProofV2)->Arg(4);

// What the record verifier spends per version-2 ballot of a batch of state.range(0) lines:
// reading each line, its challenges, and the batch's one multi-scalar multiplication. The time
// is per ballot.
void BM_VerifyBallotV2InRecordBatched(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < size; ++i) {
    const ProvedBallotTexts b = proved_ballot_v2(static_cast<int>(i % 5));
    lines.push_back(b.ballot + " " + b.proof);
  }
  Curve curve;
  proof::Election context;
  std::vector<Point> points;
  proof::read_point_text(curve, election().params, 2, false, points);
  context.g = points[0];
  context.h = points[1];
  proof::read_point_text(curve, election().joint_key, 3, false, points);
  context.joint = points[0];
  context.option_count = 4;
  proof::BallotBatchV2 batch(curve, context, election_id());
  std::vector<std::string_view> tokens;
  std::vector<proof::BitProof> bits;
  for (auto _ : state) {
    batch.clear();
    for (const std::string& line : lines) {
      proof::split_tokens(line, false, tokens);
      proof::read_points(curve, tokens, 0, 8, points);
      proof::read_ballot_proof_v2(curve, tokens, 16, 4, bits);
      // The ballot alone, from the start of the line to the end of token 15, without the space and
      // proof after it. If token 15 began at offset 340 and had 1 character, the view would be 341
      // long. The subtraction is valid only because the tokens point into this same line.
      const std::string_view ballot(
          line.data(),
          static_cast<std::size_t>(tokens[15].data() + tokens[15].size() - line.data()));
      batch.add(ballot, tokens, points, bits);
    }
    // Every line was proved above, so a reported failure means the timing would be meaningless,
    // and the run stops.
    if (!batch.failing().empty()) std::abort();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * size));
  // The inverted rate is elapsed time divided by ballots: 10 iterations of 64 lines in 0.064 s are
  // 640 ballots at 100 microseconds each.
  state.counters["per_ballot_us"] =
      benchmark::Counter(static_cast<double>(state.iterations() * size),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VerifyBallotV2InRecordBatched)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
}  // namespace ectally
