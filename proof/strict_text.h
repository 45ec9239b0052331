#pragma once
// The one strict reader of ectally's texts of points and scalars (params, public lines, joint
// keys, ballots, aggregates, partial decryptions and the proofs), exactly as the writers produce
// them: tokens separated by single spaces; a coordinate is canonical radix-64 below p naming a
// curve point, a parity is "0" or "1", a scalar is canonical radix-64 below n. The checks of the
// artifacts a host hands in and the record verifier both read through here. Anything else is
// refused with a message that names the token; nothing here throws for a malformed text.
//
// A text is framed in one of two ways, each released with its own wording of the faults:
// - in order (the host's artifacts): each token is read whole before the next, so the first
//   wrong token is the one named, and white space other than one space is named at the token
//   before it;
// - split first (the record and the proof texts): the text is cut at single spaces, then its
//   token count is compared, then its tokens are read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "group/curve.h"
#include "proof/scalar.h"

namespace ectally::proof {

// What a text holds: point token pairs first, then scalars.
struct TextForm {
  std::size_t pairs = 0;
  std::size_t scalars = 0;
  bool space_after_each_pair = false;  // a partial decryption's form
  // Params as a host hands them in: param writes the even root only. Read in order only; the
  // record's params have always been read with either root.
  bool even_roots_only = false;
};

// Reads `text` in order; "" or a problem ("token 3 (\"...\"): ...", or "5 tokens where 6
// belong"). With `points`, the points of a text that reads are left there, each decompressed
// once.
std::string read_in_order(const Curve& curve, std::string_view text, const TextForm& form,
                          std::vector<Point>* points = nullptr);

// Reads `text` split first; "" or a problem. Points and scalars go to `points` and `scalars`.
std::string read_split_first(const Curve& curve, std::string_view text, const TextForm& form,
                             std::vector<Point>& points, std::vector<Scalar>& scalars);

// The steps of the split-first reading, for a caller that words the count itself.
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

// A whole text of `count` points or scalars, split first: the token count must be exact.
std::string read_point_text(const Curve& curve, std::string_view text, std::size_t count,
                            bool trailing_space, std::vector<Point>& points);
std::string read_scalar_text(std::string_view text, std::size_t count,
                             std::vector<Scalar>& scalars);

// A secret line is one radix-64 integer of exactly 256 bits: "A", one of "I" to "P", then 42
// digits. Both tests run in constant time in the text's bytes: no branch, memory index or early
// exit depends on them, only on the text's length; the mask they return is the caller's to
// declassify.
constexpr std::size_t kSecretLineLength = 44;
// All ones when `text` is a secret line, else 0.
std::uint32_t secret_line_mask(std::string_view text);
// All ones when some token of `text` (a run between white space characters) is a secret line.
std::uint32_t secret_line_token_mask(std::string_view text);

}  // namespace ectally::proof
