// k*B from a base's table against the variable-base product and OpenSSL's ladder: scalars at
// the edges of the GLV split, the windows and the reduction, digits of 0 in either block, random
// scalars, and a base at infinity.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "election/cores.h"
#include "field/fixed_base_lanes.h"
#include "field/lanes_target.h"
#include "tests/reference/bn_scalars.h"
#include "tests/reference/reference_curve.h"
#include "tests/seeded_random.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

TEST(FixedBase, AgreesWithTheVariableBaseProductAndTheReference) {
  Curve curve;
  reference::ReferenceCurve openssl;
  testing::SeededRandom random("fixed base");
  std::vector<BnPtr> scalars;
  for (const char* hex : {
           "0",
           "1",
           "2",
           "10",
           "11",
           "1f",
           // n - 1, n, n + 1 and 2^256 - 1, taken mod n
           "2523648240000001ba344d8000000007ff9f800000000010a10000000000000c",
           "2523648240000001ba344d8000000007ff9f800000000010a10000000000000d",
           "2523648240000001ba344d8000000007ff9f800000000010a10000000000000e",
           "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
           // lambda (a first half of 0) and 2^65, 2^130 (a single digit in the second block)
           "9366c48000000005b696800000000013a700000000000016",
           "20000000000000000",
           "400000000000000000000000000000000",
           // every window 16 or -16 in the low block, 0 in the high one
           "8421084210842108421",
       })
    scalars.push_back(testing::bn_hex(hex));
  for (int i = 0; i < 24; ++i) {
    std::array<unsigned char, 32> bytes{};
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random.next());
    scalars.emplace_back(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
  }
  const Point infinity;
  for (const Point& base : {curve.random_point(), curve.random_point(), infinity}) {
    const BaseTable table(base);
    const EcPointPtr base_ref = openssl.from(base);
    for (const BnPtr& k : scalars) {
      SCOPED_TRACE(testing::to_hex(k.get()));
      Point expected, product;
      reference::multiply(curve, expected, base, k.get());
      curve.multiply(product, table, testing::from_bn(k.get()));
      EXPECT_TRUE(curve.equal(product, expected));
      const EcPointPtr product_ref = openssl.new_point();
      openssl.multiply(product_ref.get(), base_ref.get(), k.get());
      EXPECT_TRUE(openssl.equal(openssl.from(product).get(), product_ref.get()));
    }
  }
}

// The same projective coordinates mod p, limb for limb once brought below p.
bool same_coordinates(const field::G1& a, const field::G1& b) {
  const auto same = [](const field::Fp& u, const field::Fp& v) {
    const field::Fp cu = field::detail::canonical(u), cv = field::detail::canonical(v);
    return std::memcmp(cu.limb, cv.limb, sizeof cu.limb) == 0;
  };
  return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

// Scalars where the lanes' digits and their scan go wrong: 0, 1, n - 1, every window of either
// half 0 or 16, a half of 0, and random ones.
std::vector<field::Scalar> lane_scalars(testing::SeededRandom& random, std::size_t random_count) {
  std::vector<field::Scalar> scalars;
  for (const char* hex : {
           "0",
           "1",
           "2",
           "10",
           "11",
           "2523648240000001ba344d8000000007ff9f800000000010a10000000000000c",
           "9366c48000000005b696800000000013a700000000000016",
           "8421084210842108421",
           "400000000000000000000000000000000",
           "7fffffffffffffffffffffffffffffff",
       }) {
    const BnPtr k = testing::bn_hex(hex);
    scalars.push_back(field::reduce(testing::from_bn(k.get()).value()));
  }
  for (std::size_t i = 0; i < random_count; ++i) {
    field::WideScalar wide{{random.next(), random.next(), random.next(), random.next(), 0}};
    scalars.push_back(field::reduce(wide));
  }
  return scalars;
}

using LaneProduct = void (*)(const field::FixedBase::Table* const (&)[8],
                             const field::detail::LaneDigits&, field::G1 (&)[8]);

// Lane by lane on both builds of the lane algorithm: g's table in some lanes, Y's in others and
// a third base's in one, the scalars taken eight at a time from the list above.
TEST(FixedBaseLanes, EachLaneGivesTheCoordinatesOfTheScalarProduct) {
  Curve curve;
  testing::SeededRandom random("fixed base lanes");
  const std::vector<field::Scalar> scalars = lane_scalars(random, 22);
  std::vector<std::unique_ptr<field::FixedBase>> bases;
  for (int i = 0; i < 3; ++i)
    bases.push_back(std::make_unique<field::FixedBase>(curve.random_point().value()));
  std::vector<std::pair<const char*, LaneProduct>> builds = {
      {"portable", field::detail::multiply_eight_portable}};
  if (field::detail::ifma_chosen()) builds.emplace_back("ifma", field::detail::multiply_eight_ifma);
  for (const auto& [name, product] : builds) {
    SCOPED_TRACE(name);
    for (std::size_t start = 0; start < scalars.size(); start += 8) {
      const field::FixedBase* lane_base[8];
      const field::FixedBase::Table* tables[8];
      field::detail::LaneDigits digits;
      // Four lanes on g, three on Y, one on the third base; each group turns the bases round.
      constexpr std::size_t kLaneBase[8] = {0, 0, 0, 0, 1, 1, 1, 2};
      const field::Scalar* lane_scalar[8];
      for (std::size_t l = 0; l < 8; ++l) {
        lane_base[l] = bases[(kLaneBase[l] + start / 8) % bases.size()].get();
        tables[l] = &lane_base[l]->table();
        lane_scalar[l] = &scalars[(start + l) % scalars.size()];
        field::detail::set_lane_digits(digits, static_cast<int>(l), *lane_scalar[l]);
      }
      field::G1 out[8];
      product(tables, digits, out);
      for (std::size_t l = 0; l < 8; ++l) {
        SCOPED_TRACE(::testing::Message() << "scalar " << (start + l) % scalars.size());
        EXPECT_TRUE(same_coordinates(out[l], lane_base[l]->multiply(*lane_scalar[l])));
      }
    }
  }
}

// multiply_many for every count up to three groups, a base at infinity among them: the points
// of multiply, whatever path this processor takes.
TEST(FixedBaseLanes, ManyProductsAgreeWithOneAtATime) {
  Curve curve;
  testing::SeededRandom random("fixed base many");
  const std::vector<field::Scalar> scalars = lane_scalars(random, 14);
  const field::FixedBase g(curve.random_point().value());
  const field::FixedBase y(curve.random_point().value());
  const field::FixedBase infinite(field::kInfinity);
  for (std::size_t count = 1; count <= 19; ++count) {
    SCOPED_TRACE(::testing::Message() << count << " products");
    std::vector<const field::FixedBase*> bases;
    std::vector<const field::Scalar*> k;
    for (std::size_t i = 0; i < count; ++i) {
      bases.push_back(i == 9 ? &infinite : i % 3 == 0 ? &y : &g);
      k.push_back(&scalars[(i * 7 + count) % scalars.size()]);
    }
    std::vector<field::G1> products(count);
    field::FixedBase::multiply_many(bases.data(), k.data(), products.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const field::G1 expected = bases[i]->multiply(*k[i]);
      EXPECT_TRUE(same_coordinates(products[i], expected) ||
                  (field::is_infinity(expected) != 0 && field::is_infinity(products[i]) != 0));
    }
  }
}

// enc's options for 1 to 9 options, 2 to 18 products in one, two or three groups of lanes:
// each pair (r g, r Y + [chosen] g) against the variable-base products of its r.
TEST(FixedBaseLanes, EncryptedOptionsAgreeWithTheVariableBaseProducts) {
  Curve curve;
  const Point g = curve.random_point();
  const Point joint = curve.random_point();
  for (std::size_t options = 1; options <= 9; ++options) {
    SCOPED_TRACE(::testing::Message() << options << " options");
    const auto choice = static_cast<std::int32_t>(options % 4 + 1);
    EncryptedOptions ballot;
    encrypt_options(curve, g, joint, choice, options, ballot);
    ASSERT_EQ(ballot.pairs.size(), 2 * options);
    for (std::size_t option = 0; option < options; ++option) {
      SCOPED_TRACE(option + 1);
      Point c1, c2;
      curve.multiply(c1, g, ballot.randomness[option]);
      curve.multiply(c2, joint, ballot.randomness[option]);
      if (option + 1 == static_cast<std::size_t>(choice)) curve.add(c2, c2, g);
      EXPECT_TRUE(curve.equal(ballot.pairs[2 * option], c1));
      EXPECT_TRUE(curve.equal(ballot.pairs[2 * option + 1], c2));
    }
  }
}

}  // namespace
}  // namespace ectally
