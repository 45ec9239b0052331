// The variable-time sum of many products, per term, in units of one secret product k P of the
// same build measured in the same run, for full scalars and for weights below 2^127 such as a
// verifier draws: the ratio holds up on a loaded machine where absolute times do not. Times are
// the thread's processor time, the fastest of three runs of at least 0.3 s each (0.1 s for k P,
// measured again beside every count).
//   multi_multiply_bench [largest count, 1000000 unless given]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "field/multi_multiply.h"
#include "field/scalar_multiplication.h"

namespace {

using ectally::field::G1;
using ectally::field::Scalar;

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per call of `run`, the fastest of three repetitions that each last at least `least`.
template <typename Run>
double seconds_per_call(Run run, double least) {
  double best = 1e30;
  for (int repetition = 0; repetition < 3; ++repetition) {
    std::size_t calls = 0;
    const double start = thread_seconds();
    double elapsed = 0;
    do {
      run();
      ++calls;
      elapsed = thread_seconds() - start;
    } while (elapsed < least);
    best = std::min(best, elapsed / static_cast<double>(calls));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t largest = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  std::mt19937_64 engine(20261225);
  // Distinct points, cheaply: a walk of additions from (-1, 1), a point since -1 + 2 = 1.
  std::vector<G1> points;
  std::vector<Scalar> scalars;
  std::vector<Scalar> weights;
  points.reserve(largest);
  scalars.reserve(largest);
  weights.reserve(largest);
  G1 walk{ectally::field::neg(ectally::field::kOne), ectally::field::kOne, ectally::field::kOne};
  const G1 step = ectally::field::dbl(walk);
  for (std::size_t i = 0; i < largest; ++i) {
    walk = ectally::field::add(walk, step);
    points.push_back(walk);
    unsigned char bytes[40];
    for (auto& byte : bytes) byte = static_cast<unsigned char>(engine());
    scalars.push_back(ectally::field::scalar_from_bytes(bytes, sizeof bytes));
    weights.push_back(Scalar{{engine(), engine() >> 1, 0, 0}});
  }

  const Scalar k = scalars[0];
  G1 sink = ectally::field::kInfinity;
  std::printf("%10s %10s %16s %10s %16s %10s\n", "count", "k P (us)", "full (us/term)", "in k P",
              "weights (us)", "in k P");
  constexpr std::size_t kCounts[] = {16, 64, 256, 1024, 4096, 16384, 65536, 262144, 1000000};
  for (const std::size_t count : kCounts) {
    if (count > largest) break;
    // k P again for every row: the machine's load moves during a run.
    const double product = seconds_per_call(
        [&] { sink = ectally::field::add(sink, ectally::field::multiply(points[0], k)); }, 0.1);
    double per_term[2] = {};
    for (int kind = 0; kind < 2; ++kind) {
      const Scalar* chosen = kind == 0 ? scalars.data() : weights.data();
      per_term[kind] =
          seconds_per_call(
              [&] { sink = ectally::field::multi_multiply_var(chosen, points.data(), count); },
              0.3) /
          static_cast<double>(count);
    }
    std::printf("%10zu %10.2f %16.2f %10.4f %16.2f %10.4f\n", count, product * 1e6,
                per_term[0] * 1e6, per_term[0] / product, per_term[1] * 1e6, per_term[1] / product);
  }
  return ectally::field::is_infinity(sink) == 0 ? 0 : 2;
}
