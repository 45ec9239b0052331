#pragma once
// The random source of randomized tests: its seed is printed so that a failure can be run
// again with ECTALLY_TEST_SEED set to it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace ectally::testing {

class SeededRandom {
 public:
  explicit SeededRandom(const char* suite) : seed_(initial_seed()), engine_(seed_) {
    std::printf("%s seed %llu (set ECTALLY_TEST_SEED to repeat)\n", suite,
                static_cast<unsigned long long>(seed_));
  }

  std::uint64_t next() { return engine_(); }
  std::uint64_t seed() const { return seed_; }

 private:
  static std::uint64_t initial_seed() {
    if (const char* fixed = std::getenv("ECTALLY_TEST_SEED")) return std::stoull(fixed);
    return (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
  }

  std::uint64_t seed_;
  std::mt19937_64 engine_;
};

}  // namespace ectally::testing
