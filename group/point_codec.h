#pragma once
// The point token pair: a point's affine x as a radix-64 integer, one space, and the parity of
// its y in decimal. The point at infinity is written with x = 0 (the empty text) and parity 0.

#include <openssl/bn.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/openssl_ptr.h"
#include "base/text.h"
#include "field/fp.h"
#include "group/curve.h"

namespace ectally {

// The longest point token pair: a 44-character x, a space and the parity digit.
constexpr std::size_t kMaxPointText = 46;

// Appends the point token pair of `point`; it must already be in affine form or at infinity
// for this to cost no field inversion.
void append_point(Text& out, const Curve& curve, const Point& point);

// Appends the pairs of all points, separated by single spaces, after converting them to affine
// form with one shared inversion.
void append_points(Text& out, const Curve& curve, std::vector<Point>& points);

// Sets `into` to the point with x mod p (x given as five limbs, least significant first, as the
// radix-64 reader leaves it) and the y chosen by `parity`: the root with that
// least significant bit for parity 0 or 1, otherwise p - s for the principal root s. When
// x^3 + 2 is no square, `into` becomes the point at infinity, whatever it held, and the result
// is false. Decompression reads public text only: whether a point exists is no secret.
bool decompress(const Curve& curve, const std::uint64_t (&x)[5], int parity, Point& into);
// The same for x in a BIGNUM, for the readers and tests that hold one.
bool decompress(const Curve& curve, const BIGNUM* x, int parity, Point& into);
// The same for x already reduced into the field.
bool decompress(const Curve& curve, const field::Fp& x, int parity, Point& into);
// The same for `count` points at once, into[i] from x[i] and parity[i], with their square roots
// taken several in step, which costs less per point: the index of the first x with no curve
// point (into[] from there on unset but that one, at infinity), or count when all have one.
std::size_t decompress_many(const Curve& curve, const std::uint64_t (*x)[5], const int* parity,
                            std::size_t count, Point* into);

}  // namespace ectally
