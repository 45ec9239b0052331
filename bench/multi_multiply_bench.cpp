// The variable-time sum of many products, per point, in units of one secret product k P of the
// same build measured in the same run: the ratio holds up on a loaded machine where absolute
// times do not. Each figure is the fastest of several runs.
//   multi_multiply_bench [largest count, 1000000 unless given]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "field/multi_multiply.h"
#include "field/scalar_multiplication.h"

namespace {

using ectally::field::G1;
using ectally::field::Scalar;
using Clock = std::chrono::steady_clock;

Scalar random_scalar(std::mt19937_64& engine) {
  unsigned char bytes[40];
  for (auto& byte : bytes) byte = static_cast<unsigned char>(engine());
  return ectally::field::scalar_from_bytes(bytes, sizeof bytes);
}

// Seconds per call of `run`, the fastest of repetitions that each last at least `least`.
template <typename Run>
double seconds_per_call(Run run, double least) {
  double best = 1e30;
  for (int repetition = 0; repetition < 3; ++repetition) {
    std::size_t calls = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
      run();
      ++calls;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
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
  std::vector<Scalar> scalars;
  std::vector<G1> points;
  scalars.reserve(largest);
  points.reserve(largest);
  G1 walk{ectally::field::neg(ectally::field::kOne), ectally::field::kOne, ectally::field::kOne};
  const G1 step = ectally::field::multiply(walk, random_scalar(engine));
  for (std::size_t i = 0; i < largest; ++i) {
    walk = ectally::field::add(walk, step);
    points.push_back(walk);
    scalars.push_back(random_scalar(engine));
  }

  const Scalar k = random_scalar(engine);
  G1 sink = ectally::field::kInfinity;
  const double product = seconds_per_call(
      [&] { sink = ectally::field::add(sink, ectally::field::multiply(points[0], k)); }, 0.2);
  std::printf("secret k P: %.2f us\n", product * 1e6);
  std::printf("%10s %14s %12s %14s\n", "count", "per call (ms)", "per point", "in k P");
  for (const std::size_t count : {16, 64, 256, 1024, 4096, 16384, 65536, 262144, 1000000}) {
    if (count > largest) break;
    const double call = seconds_per_call(
        [&] { sink = ectally::field::multi_multiply_var(scalars.data(), points.data(), count); },
        0.3);
    const double per_point = call / static_cast<double>(count);
    std::printf("%10zu %14.3f %9.2f us %14.4f\n", count, call * 1e3, per_point * 1e6,
                per_point / product);
  }
  return ectally::field::is_infinity(sink) == 0 ? 0 : 2;
}
