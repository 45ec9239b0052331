// Eight sums a*P + b*Q side by side (field/window_sums_lanes.h) against the scalar code's
// multiply_sum_var, point for point: on random points and scalars, on the scalars where the
// split and the windows meet their edges, and on the points where an incomplete addition meets
// an equal x (P = Q, P = -Q, a sum that is the point at infinity, a point at infinity).
// The kernels run on the lane field's plain words and, where the processor has them, on
// AVX-512 IFMA: both against the scalar code, and so against each other.
#include "field/window_sums.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "field/lanes_portable.h"
#include "field/public_multiply.h"
#include "field/window_digits.h"
#include "field/window_sums_lanes.h"
#include "tests/seeded_random.h"

namespace ectally::field {
namespace {

// The kernels on the lane field's plain words, which give the vectors' results on any processor.
void portable_tables(const Fp (&x)[kSumLanes], const Fp (&y)[kSumLanes],
                     lanes::GroupTables& words) {
  lanes::tables_in_lanes<lanes::PortableLanes>(x, y, words);
}
void portable_sums(const lanes::LaneDigits (&digits)[kSumLanes], lanes::LaneSums& out) {
  lanes::sums_in_lanes<lanes::PortableLanes>(digits, out);
}
constexpr lanes::WindowKernels kPortable{portable_tables, portable_sums};

Scalar scalar_of_hex(const std::string& hex) {
  std::array<unsigned char, 32> bytes{};
  for (std::size_t i = 0; i < hex.size(); ++i) {
    const std::size_t digit = hex.size() - 1 - i;  // from the least significant
    const unsigned value = static_cast<unsigned>(std::stoi(hex.substr(digit, 1), nullptr, 16));
    bytes[31 - i / 2] = static_cast<unsigned char>(bytes[31 - i / 2] | (value << (4 * (i % 2))));
  }
  return scalar_from_bytes(bytes.data(), bytes.size());
}

// 0, 1, n - 1, (n - 1) / 2, lambda (a second half of 0), 2^128 - 1, 2^127 and 2^256 - 1 mod n.
const std::vector<std::string> kEdgeScalars = {
    "0",
    "1",
    "2523648240000001ba344d8000000007ff9f800000000010a10000000000000c",
    "1291b24120000000dd1a26c000000003ffcfc000000000085080000000000006",
    "252364824000000126cd8900000000024908fffffffffffcf9fffffffffffff6",
    "ffffffffffffffffffffffffffffffff",
    "80000000000000000000000000000000",
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
};

class WindowSumsTest : public ::testing::Test {
 protected:
  testing::SeededRandom random{"window sums"};

  Scalar random_scalar() {
    std::array<unsigned char, 32> bytes{};
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random.next());
    return scalar_from_bytes(bytes.data(), bytes.size());
  }

  G1 random_point() {
    const Scalar k = random_scalar();
    const G1 g = multiply_sum_var(generator(), k, kInfinity, Scalar{});
    return g;
  }

  static G1 generator() {
    // (-1, 1) is on y^2 = x^3 + 2, whose points form a group of prime order.
    return G1{neg(kOne), kOne, kOne};
  }

  // Every sum through a backend's tables and lanes against multiply_sum_var, one group or
  // several.
  template <class Tables, class Sums>
  void check(const Tables& make_tables, const Sums& run, const std::vector<G1>& points,
             const std::vector<std::array<std::size_t, 2>>& pairs,
             const std::vector<std::array<Scalar, 2>>& scalars) {
    const std::vector<WindowTable> tables = make_tables(points.data(), points.size());
    std::vector<WindowSum> sums;
    for (std::size_t i = 0; i < pairs.size(); ++i)
      sums.push_back({&tables[pairs[i][0]], &scalars[i][0], &tables[pairs[i][1]], &scalars[i][1]});
    std::vector<G1> out(sums.size());
    run(sums.data(), sums.size(), out.data());
    for (std::size_t i = 0; i < sums.size(); ++i) {
      const G1 expected =
          multiply_sum_var(points[pairs[i][0]], scalars[i][0], points[pairs[i][1]], scalars[i][1]);
      EXPECT_NE(equal(out[i], expected), 0u) << "sum " << i << " of " << sums.size();
    }
  }

  template <class Tables, class Sums>
  void check_backend(const Tables& make_tables, const Sums& run) {
    const G1 p = random_point(), q = random_point();
    const std::vector<G1> points = {p, q, neg(p), kInfinity, generator()};
    constexpr std::size_t kP = 0, kQ = 1, kMinusP = 2, kInfinite = 3, kG = 4;

    // Random sums, in counts that fill a group, part of one and more than one.
    for (const std::size_t count :
         {std::size_t{1}, std::size_t{5}, std::size_t{8}, std::size_t{20}}) {
      SCOPED_TRACE(std::to_string(count) + " random sums");
      std::vector<std::array<std::size_t, 2>> pairs;
      std::vector<std::array<Scalar, 2>> scalars;
      for (std::size_t i = 0; i < count; ++i) {
        pairs.push_back({i % 2 == 0 ? kP : kG, kQ});
        scalars.push_back({random_scalar(), random_scalar()});
      }
      check(make_tables, run, points, pairs, scalars);
    }

    // Edge scalars on every kind of pair, eight to a group so that the cases share lanes with
    // each other.
    const std::array<std::size_t, 2> kinds[] = {
        {kP, kQ}, {kP, kP}, {kP, kMinusP}, {kP, kInfinite}, {kInfinite, kInfinite}};
    std::vector<std::array<std::size_t, 2>> pairs;
    std::vector<std::array<Scalar, 2>> scalars;
    for (const auto& kind : kinds) {
      for (const std::string& a : kEdgeScalars) {
        for (const std::string& b : {std::string("0"), std::string("1"), a, kEdgeScalars[2]}) {
          pairs.push_back(kind);
          scalars.push_back({scalar_of_hex(a), scalar_of_hex(b)});
        }
      }
      // a P + a (-P) and a P - a P at random a: sums that are the point at infinity.
      const Scalar a = random_scalar();
      pairs.push_back(kind);
      scalars.push_back({a, a});
      pairs.push_back(kind);
      scalars.push_back({a, scalar_negate(a)});
    }
    SCOPED_TRACE("edge scalars and points");
    check(make_tables, run, points, pairs, scalars);
  }
};

TEST_F(WindowSumsTest, PortableLanesGiveTheScalarCodesSums) {
  check_backend(
      [](const G1* points, std::size_t count) {
        return lanes::window_tables_with(kPortable, points, count);
      },
      [](const WindowSum* sums, std::size_t count, G1* out) {
        lanes::window_sums_with(kPortable, sums, count, out);
      });
}

TEST_F(WindowSumsTest, ProcessorLanesGiveTheScalarCodesSums) {
  if (!window_lanes_chosen()) GTEST_SKIP() << "this processor or build has no lanes";
  check_backend(window_tables_var, window_sums_var);
}

}  // namespace
}  // namespace ectally::field
