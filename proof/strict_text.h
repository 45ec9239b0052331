#pragma once
// Strict reading of the texts a proof is checked against: exactly what the writers produce.
// Tokens are separated by single spaces; a coordinate is canonical radix-64 below p naming a
// curve point, a parity is "0" or "1", a scalar is canonical radix-64 below n. Anything else is
// refused with a message that names the token; nothing here throws for a malformed text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "group/curve.h"
#include "proof/scalar.h"

namespace ectally::proof {

// The tokens of `text`, separated by single spaces, or a problem ("" when there is none). With
// `trailing_space` the text must end in one space (a partial decryption's form), otherwise it
// must not.
std::string split_tokens(std::string_view text, bool trailing_space,
                         std::vector<std::string_view>& tokens);

// Reads `count` point token pairs from tokens[first], tokens[first + 1], ...; "" or a problem
// naming the token by its position from 1.
std::string read_points(const Curve& curve, const std::vector<std::string_view>& tokens,
                        std::size_t first, std::size_t count, std::vector<Point>& points);
std::string read_scalars(const std::vector<std::string_view>& tokens, std::size_t first,
                         std::size_t count, std::vector<Scalar>& scalars);

// A whole text of `count` points or scalars: the token count must be exact.
std::string read_point_text(const Curve& curve, std::string_view text, std::size_t count,
                            bool trailing_space, std::vector<Point>& points);
std::string read_scalar_text(std::string_view text, std::size_t count,
                             std::vector<Scalar>& scalars);

}  // namespace ectally::proof
