#pragma once
// BN254's numbers, each written once, with how it follows from the curve parameter
// u = -(2^62 + 2^55 + 1). Limbs are 64 bits, least significant first. scripts/curve_constants.py
// recomputes every literal here from u with Python's integers.

#include <cstdint>

namespace ectally::field {

// The field prime p = 36u^4 + 36u^3 + 24u^2 + 6u + 1 (254 bits, p = 3 mod 4).
inline constexpr std::uint64_t kP[4] = {0xa700000000000013, 0x6121000000000013, 0xba344d8000000008,
                                        0x2523648240000001};

// 2p: the field code keeps values below it rather than below p.
inline constexpr std::uint64_t k2P[4] = {kP[0] << 1, (kP[1] << 1) | (kP[0] >> 63),
                                         (kP[2] << 1) | (kP[1] >> 63),
                                         (kP[3] << 1) | (kP[2] >> 63)};

// The group order n = 36u^4 + 36u^3 + 18u^2 + 6u + 1 = p + 1 - t with the trace t = 6u^2 + 1.
inline constexpr std::uint64_t kN[4] = {0xa10000000000000d, 0xff9f800000000010, 0xba344d8000000007,
                                        0x2523648240000001};

// The endomorphism (x, y) -> (beta x, y) multiplies every point of G1 by lambda. Both are cube
// roots of unity: beta = -(18u^3 + 18u^2 + 9u + 2) mod p and lambda = 36u^4 - 1 mod n (the
// other choices pair up as beta^2 with lambda^2).
inline constexpr std::uint64_t kBeta[4] = {0xcd80000000000007, 0x4909000000000006,
                                           0x49b3624000000002, 0x0000000000000000};

// A short basis of the lattice {(a, b) : a + b lambda = 0 mod n}: v1 = (2u + 1, 6u^2 + 4u + 1)
// and v2 = (6u^2 + 2u, -(2u + 1)), of determinant -n. Since u < 0 the magnitudes are
// kGlvA = -(2u + 1), kGlvB = 6u^2 + 2u and kGlvC = 6u^2 + 4u + 1.
inline constexpr std::uint64_t kGlvA = 0x8100000000000001;
inline constexpr std::uint64_t kGlvB[2] = {0x8500000000000004, 0x6181800000000002};
inline constexpr std::uint64_t kGlvC[2] = {0x0400000000000003, 0x6181800000000002};
// floor(2^256 kGlvA / n) and floor(2^256 kGlvC / n): k times these, shifted right by 256,
// are the lattice coefficients of k within one of their exact values.
inline constexpr std::uint64_t kGlvG1[2] = {0x7937ca688a6b4904, 0x0000000000000003};
inline constexpr std::uint64_t kGlvG2[3] = {0xc0eb31ff36bf3357, 0xa01fab7e04a017b9,
                                            0x0000000000000002};

// The curve is y^2 = x^3 + kCurveB.
inline constexpr std::uint64_t kCurveB = 2;

}  // namespace ectally::field
