#include "group/radix64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/constant_time.h"
#include "base/library_error.h"
#include "group/curve.h"
#include "group/strict_tokens.h"
#include "proof/scalar.h"
#include "tests/test_support.h"
#include "tests/vectors/known_answers.h"

namespace ectally {
namespace {

using testing::bn_hex;
using testing::to_hex;

using testing::DecompressVector;
using testing::kDecompressVectors;
using testing::kMultiplyBase;
using testing::kMultiplyVectors;
using testing::kRadixVectors;
using testing::MultiplyVector;
using testing::RadixVector;

std::string written(const BIGNUM* value) {
  Text out;
  append_radix64(out, value);
  return std::string(out.c_str());
}

std::string read_hex(const std::string& text) {
  BnPtr value(BN_new());
  read_radix64(text, value.get());
  return to_hex(value.get());
}

std::string report_of(const std::string& text) {
  BnPtr value(BN_new());
  try {
    read_radix64(text, value.get());
  } catch (const LibraryError& error) {
    return error.report();
  }
  return "no error";
}

TEST(Radix64, WritesAndReadsBackTheKnownValues) {
  for (const RadixVector& vector : kRadixVectors) {
    SCOPED_TRACE(vector.hex);
    const BnPtr value = bn_hex(vector.hex);
    EXPECT_EQ(written(value.get()), vector.text);
    EXPECT_EQ(read_hex(vector.text), vector.hex);
  }
}

TEST(Radix64, WriterIsStandardBase64OfTheBigEndianBytes) {
  // OpenSSL's own Base64 encoder is the independent reference.
  for (int length = 1; length <= 40; ++length) {
    unsigned char bytes[40];
    ASSERT_EQ(RAND_bytes(bytes, length), 1);
    bytes[0] |= 1;  // a non-zero leading byte, so the value has exactly `length` bytes
    const int padded = (length + 2) / 3 * 3;
    unsigned char with_zeros[42] = {};
    std::copy(bytes, bytes + length, with_zeros + (padded - length));
    unsigned char base64[64];
    const int size = EVP_EncodeBlock(base64, with_zeros, padded);
    const BnPtr value(BN_bin2bn(bytes, length, nullptr));
    EXPECT_EQ(written(value.get()),
              std::string(reinterpret_cast<char*>(base64), static_cast<std::size_t>(size)));
  }
}

TEST(Radix64, BranchFreeDigitMappingMatchesTheAlphabet) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint32_t v = 0; v < 64; ++v) EXPECT_EQ(ct::char_of(v), alphabet[v]) << v;
  for (std::uint32_t c = 0; c < 256; ++c) {
    std::uint32_t is_digit = 0;
    const std::uint32_t digit = ct::digit_of(c, is_digit);
    const auto found = alphabet.find(static_cast<char>(c));
    EXPECT_EQ(is_digit != 0, c != 0 && found != std::string::npos) << c;
    if (is_digit != 0) {
      EXPECT_EQ(digit, found) << c;
    }
  }
}

TEST(Radix64, SecretWriterGivesTheSameTextForRandomScalars) {
  Curve curve;
  for (int i = 0; i < 32; ++i) {
    const SecretScalar k = curve.random_scalar();
    Text secret;
    append_secret_radix64(secret, k);
    EXPECT_EQ(std::string(secret.c_str()), written(testing::to_bn(k).get()));
  }
}

TEST(Radix64, ReaderTable) {
  struct Case {
    const char* text;
    const char* hex;
  };
  const Case cases[] = {
      {"", "0"},
      {" \t\n\r", "0"},
      {"====", "0"},
      {"B", "1"},
      {"AB", "1"},
      {"AAAB", "1"},
      {"AQ==", "1"},
      {"AAE=", "1"},
      {"BA", "40"},
      {"AB=C", "2"},
      {"AB CD", "1083"},
      {"ABCD\n", "1083"},
      {" AAAB ", "1"},
      {"A\x01"
       "B",
       "1"},
      {"//8=", "ffff"},
      {"/w==", "ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_hex(c.text), c.hex);
  }
  // 99 "A" then "B": 100 digit positions are still allowed.
  EXPECT_EQ(read_hex(std::string(99, 'A') + "B"), "1");
}

// The limbs that the point and scalar readers take, without a BIGNUM, on the values next to p
// and n and at the top of what a token may hold; the texts are Python's base64 of the
// big-endian bytes. An x coordinate must be below p and a proof's scalar in 1 to n - 1.
TEST(Radix64, LimbsOfTheValuesNextToPAndN) {
  struct Case {
    const char* text;
    std::uint64_t limbs[5];
    bool below_p;
    bool below_n;
  };
  const Case cases[] = {
      {"", {0, 0, 0, 0, 0}, true, false},  // 0, which no writer writes as a token
      {"AAAB", {1, 0, 0, 0, 0}, true, true},
      {"ACUjZIJAAAABujRNgAAAAAf/n4AAAAAAEKEAAAAAAAAM",  // n - 1
       {0xa10000000000000c, 0xff9f800000000010, 0xba344d8000000007, 0x2523648240000001, 0},
       true,
       true},
      {"ACUjZIJAAAABujRNgAAAAAf/n4AAAAAAEKEAAAAAAAAN",  // n
       {0xa10000000000000d, 0xff9f800000000010, 0xba344d8000000007, 0x2523648240000001, 0},
       true,
       false},
      {"ACUjZIJAAAABujRNgAAAAAf/n4AAAAAAEKEAAAAAAAAO",  // n + 1
       {0xa10000000000000e, 0xff9f800000000010, 0xba344d8000000007, 0x2523648240000001, 0},
       true,
       false},
      {"ACUjZIJAAAABujRNgAAAAAhhIQAAAAAAE6cAAAAAAAAS",  // p - 1
       {0xa700000000000012, 0x6121000000000013, 0xba344d8000000008, 0x2523648240000001, 0},
       true,
       false},
      {"ACUjZIJAAAABujRNgAAAAAhhIQAAAAAAE6cAAAAAAAAT",  // p
       {0xa700000000000013, 0x6121000000000013, 0xba344d8000000008, 0x2523648240000001, 0},
       false,
       false},
      {"AP//////////////////////////////////////////",  // 2^256 - 1
       {~0ull, ~0ull, ~0ull, ~0ull, 0},
       false,
       false},
      {"////////////////////////////////////////////",  // 2^264 - 1
       {~0ull, ~0ull, ~0ull, ~0ull, 0xff},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint64_t limbs[5];
    read_radix64(c.text, limbs);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(limbs[i], c.limbs[i]) << "limb " << i;
    EXPECT_EQ(x_coordinate_problem(c.text, "too long", limbs),
              c.below_p ? "" : "an x coordinate at or above p");
    proof::Scalar scalar;
    EXPECT_EQ(proof::read_canonical_scalar(c.text, scalar), c.below_n);
    if (c.below_n) {
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(scalar.limb[i], c.limbs[i]) << "limb " << i;
    }
  }
  // The largest value a text may hold, 2^300 - 1, fills the fifth limb's low 44 bits.
  std::uint64_t limbs[5];
  read_radix64(std::string(50, '/'), limbs);
  EXPECT_EQ(limbs[4], (std::uint64_t{1} << 44) - 1);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(limbs[i], ~0ull);
}

// The fast reader of canonical tokens takes exactly the tokens that the strict check passes, up
// to the length asked, and reads the value the general reader reads; a random token of every
// length and a table of near misses.
TEST(Radix64, CanonicalReaderAgreesWithTheStrictCheck) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::string> tokens = {"",         "A",        "AAB",      "AAAA",    "AAAB",
                                     "AAAAAAAB", "AAABAAAA", "AA=B",     "AA B",    "AAA\x80",
                                     "AAA\x00",  "AQ==",     "////",     "BAAA",    "AAA*",
                                     "AA\nB",    "zzzz",     "+/+/+/+/", "AAAB\x01"};
  tokens.emplace_back(44, '/');
  tokens.emplace_back(48, 'B');
  tokens.emplace_back(std::string(4, 'A') + std::string(40, 'B'));
  const unsigned seed = std::random_device{}();
  std::printf("canonical reader seed %u\n", seed);
  std::mt19937 draw(seed);
  for (std::size_t size = 4; size <= 48; size += 4) {
    for (int i = 0; i < 8; ++i) {
      std::string token;
      for (std::size_t j = 0; j < size; ++j) token += alphabet[draw() % 64];
      if (i == 0) token.replace(0, 3, "AAA");  // leading "AAAA" in a quarter of these
      tokens.push_back(token);
    }
  }
  for (const std::string& token : tokens) {
    SCOPED_TRACE(token);
    const bool canonical =
        !token.empty() && canonical_radix64_problem(token).empty() && token.size() <= 44;
    std::uint64_t fast[5] = {7, 7, 7, 7, 7};
    ASSERT_EQ(read_canonical_radix64_var(token, kLongestNumberToken, fast), canonical);
    if (!canonical) continue;
    std::uint64_t general[5];
    read_radix64(token, general);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(fast[i], general[i]) << "limb " << i;
  }
}

TEST(Radix64, ReaderErrorsGiveTheExactReports) {
  const std::string& format = testing::kInputFormatReport;
  const std::string& too_big = testing::kTooBigReport;
  const std::string& too_long = testing::kTooLongReport;

  // 2^300 in the writer's form: "AB" followed by 50 "A".
  const std::string two_to_300 = "AB" + std::string(50, 'A');
  struct Case {
    std::string text;
    const std::string& report;
  };
  const Case cases[] = {
      {"-1", format},
      {"A===", format},
      {"AB.C", format},
      {"A\x7f", format},
      {"\xc3\xa9", format},
      {two_to_300, too_big},
      {std::string(100, 'A') + "B", too_long},
      // The walk goes from the last character to the first: what it meets first decides.
      {"-" + std::string(101, 'A'), too_long},
      {std::string(101, 'A') + "-", format},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(report_of(c.text), c.report);
  }
  EXPECT_EQ(read_hex("AA" + std::string(50, '/')), std::string(75, 'f'));  // 2^300 - 1
}

}  // namespace
}  // namespace ectally
