#pragma once
// The lane field's backend on plain 64-bit words (field/lanes.h): the same results as AVX-512
// IFMA's on any processor, each 52-bit multiply-add by one 128-bit product. It runs where the
// vectors cannot: under valgrind, whose timing check then follows the secrets through the very
// lane algorithm that the vectors run, and in the tests, against the vectors.

#include <cstdint>

#include "field/fp.h"

namespace ectally::field::lanes {

struct PortableLanes {
  struct alignas(64) V {
    std::uint64_t w[8];
  };

  static V zero() { return V{}; }
  static V broadcast(std::uint64_t c) {
    V out;
    for (auto& w : out.w) w = c;
    return out;
  }
  static V load(const std::uint64_t* eight) {
    V out;
    for (int l = 0; l < 8; ++l) out.w[l] = eight[l];
    return out;
  }
  static void store(std::uint64_t* eight, const V& v) {
    for (int l = 0; l < 8; ++l) eight[l] = v.w[l];
  }

  template <class Op>
  static V each(const V& a, const V& b, Op op) {
    V out;
    for (int l = 0; l < 8; ++l) out.w[l] = op(a.w[l], b.w[l]);
    return out;
  }
  static V add(const V& a, const V& b) {
    return each(a, b, [](std::uint64_t x, std::uint64_t y) { return x + y; });
  }
  static V sub(const V& a, const V& b) {
    return each(a, b, [](std::uint64_t x, std::uint64_t y) { return x - y; });
  }
  static V bit_and(const V& a, const V& b) {
    return each(a, b, [](std::uint64_t x, std::uint64_t y) { return x & y; });
  }
  static V bit_or(const V& a, const V& b) {
    return each(a, b, [](std::uint64_t x, std::uint64_t y) { return x | y; });
  }
  static V bit_xor(const V& a, const V& b) {
    return each(a, b, [](std::uint64_t x, std::uint64_t y) { return x ^ y; });
  }

  template <unsigned S>
  static V shift_right(const V& a) {
    V out;
    for (int l = 0; l < 8; ++l) out.w[l] = a.w[l] >> S;
    return out;
  }
  // Two's complement: the top bit copied into the S bits shifted in.
  template <unsigned S>
  static V shift_right_signed(const V& a) {
    V out;
    for (int l = 0; l < 8; ++l) {
      const std::uint64_t sign = mask_of(a.w[l] >> 63);
      out.w[l] = (a.w[l] >> S) | (sign << (63 - S) << 1);
    }
    return out;
  }
  template <unsigned S>
  static V shift_left(const V& a) {
    V out;
    for (int l = 0; l < 8; ++l) out.w[l] = a.w[l] << S;
    return out;
  }

  static V select(const V& mask, const V& a, const V& b) {
    V out;
    for (int l = 0; l < 8; ++l) out.w[l] = (a.w[l] & mask.w[l]) | (b.w[l] & ~mask.w[l]);
    return out;
  }

  static V madd52lo(const V& acc, const V& x, const V& y) {
    V out;
    for (int l = 0; l < 8; ++l) {
      const u128 product = static_cast<u128>(x.w[l] & kMask) * (y.w[l] & kMask);
      out.w[l] = acc.w[l] + (static_cast<std::uint64_t>(product) & kMask);
    }
    return out;
  }
  static V madd52hi(const V& acc, const V& x, const V& y) {
    V out;
    for (int l = 0; l < 8; ++l) {
      const u128 product = static_cast<u128>(x.w[l] & kMask) * (y.w[l] & kMask);
      out.w[l] = acc.w[l] + static_cast<std::uint64_t>(product >> 52);
    }
    return out;
  }

 private:
  static constexpr std::uint64_t kMask = (std::uint64_t{1} << 52) - 1;
};

}  // namespace ectally::field::lanes
